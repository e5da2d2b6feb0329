#pragma once
// Trims a job to a start and end time. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_clip : public QDialog {
    Q_OBJECT
public:
    explicit TForm_clip(QWidget* parent = nullptr);
};

} // namespace movara
