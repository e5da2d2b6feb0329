#pragma once
// Names a user profile. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_SavePro : public QDialog {
    Q_OBJECT
public:
    explicit TForm_SavePro(QWidget* parent = nullptr);
};

} // namespace movara
