#include "conversion/progress_window.h"

namespace movara {

TForm_Convert::TForm_Convert(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_Convert"));
    setWindowTitle(QStringLiteral("Converting"));
    setModal(true);
}

} // namespace movara
