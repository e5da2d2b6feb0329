#include "editing/effects_editor.h"

namespace movara {

TForm_effect::TForm_effect(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_effect"));
    setWindowTitle(QStringLiteral("Effect"));
    setModal(true);
}

} // namespace movara
