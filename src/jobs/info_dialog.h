#pragma once
// What a job's source file holds. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_info : public QDialog {
    Q_OBJECT
public:
    explicit TForm_info(QWidget* parent = nullptr);
};

} // namespace movara
