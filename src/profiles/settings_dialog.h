#pragma once
// Every output setting of the selected job. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_seting : public QDialog {
    Q_OBJECT
public:
    explicit TForm_seting(QWidget* parent = nullptr);
};

} // namespace movara
