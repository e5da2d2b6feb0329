#include "editing/clip_editor.h"

namespace movara {

TForm_clip::TForm_clip(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_clip"));
    setWindowTitle(QStringLiteral("Clip"));
    setModal(true);
}

} // namespace movara
