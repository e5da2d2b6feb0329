#include "jobs/info_dialog.h"

namespace movara {

TForm_info::TForm_info(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_info"));
    setWindowTitle(QStringLiteral("Information"));
    setModal(true);
}

} // namespace movara
