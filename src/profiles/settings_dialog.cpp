#include "profiles/settings_dialog.h"

namespace movara {

TForm_seting::TForm_seting(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_seting"));
    setWindowTitle(QStringLiteral("Profile settings"));
    setModal(true);
}

} // namespace movara
