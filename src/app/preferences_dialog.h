#pragma once
// The program's preferences. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_Preferences : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Preferences(QWidget* parent = nullptr);
};

} // namespace movara
