/*
 * Builds a small modal dialog of fixed size with one text field; the caller fills Edit1 before
 * exec() and reads it afterwards if the result is Accepted.
 */
#include "profiles/save_profile_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace movara {

TForm_SavePro::TForm_SavePro(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_SavePro"));
    setWindowTitle(QStringLiteral("Save Profile As"));
    setModal(true);
    // No title-bar buttons: the dialog ends through OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(300, 100);

    // The controls have this dialog as their parent, so Qt deletes them with it and the member
    // pointers do not own them.
    auto* label = new QLabel(QStringLiteral("Please enter the name:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(12, 12, 276, 16);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(12, 32, 276, 21);
    label->setBuddy(Edit1);
    Button_OK = new QPushButton(QStringLiteral("OK"), this);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button_OK->setGeometry(132, 66, 75, 24);
    // As the default button, OK is also pressed by Enter while the text field has the focus.
    Button_OK->setDefault(true);
    bsSkinButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    bsSkinButton2->setGeometry(213, 66, 75, 24);
    connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace movara
