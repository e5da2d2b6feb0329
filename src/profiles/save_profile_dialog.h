#pragma once
// Names a user profile. Created once at start-up and shown modally; no logic of its own.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace movara {

class TForm_SavePro : public QDialog {
    Q_OBJECT
public:
    explicit TForm_SavePro(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* bsSkinButton2 = nullptr; // "Cancel"
};

} // namespace movara
