#include "profiles/save_profile_dialog.h"

namespace movara {

TForm_SavePro::TForm_SavePro(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_SavePro"));
    setWindowTitle(QStringLiteral("Save Profile As"));
    setModal(true);
}

} // namespace movara
