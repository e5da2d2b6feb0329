/*
 * Sets up the preferences dialog as a named, titled window that blocks the program's others.
 */
#include "app/preferences_dialog.h"

namespace movara {

TForm_Preferences::TForm_Preferences(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_Preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setModal(true);
}

} // namespace movara
