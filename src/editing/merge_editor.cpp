#include "editing/merge_editor.h"

namespace movara {

TForm_Merge::TForm_Merge(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_Merge"));
    setWindowTitle(QStringLiteral("Merge"));
    setModal(true);
}

} // namespace movara
