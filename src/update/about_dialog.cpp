#include "update/about_dialog.h"

namespace movara {

TForm_About::TForm_About(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_About"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
}

} // namespace movara
