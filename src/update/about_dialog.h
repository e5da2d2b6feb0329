#pragma once
// Version and links. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_About : public QDialog {
    Q_OBJECT
public:
    explicit TForm_About(QWidget* parent = nullptr);
};

} // namespace movara
