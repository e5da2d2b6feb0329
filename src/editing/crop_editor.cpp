#include "editing/crop_editor.h"

namespace movara {

TForm_crop::TForm_crop(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_crop"));
    setWindowTitle(QStringLiteral("Crop"));
    setModal(true);
}

} // namespace movara
