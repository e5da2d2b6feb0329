#pragma once
// Crops a job's picture by a rectangle. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_crop : public QDialog {
    Q_OBJECT
public:
    explicit TForm_crop(QWidget* parent = nullptr);
};

} // namespace movara
