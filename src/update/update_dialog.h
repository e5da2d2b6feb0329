#pragma once
// Downloads a newer version. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_Update : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Update(QWidget* parent = nullptr);
};

} // namespace movara
