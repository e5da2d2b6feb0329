#include "update/update_dialog.h"

namespace movara {

TForm_Update::TForm_Update(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_Update"));
    setWindowTitle(QStringLiteral("Updating"));
    setModal(true);
}

} // namespace movara
