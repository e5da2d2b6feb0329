#pragma once
// The picture effects of a job, on a live preview. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_effect : public QDialog {
    Q_OBJECT
public:
    explicit TForm_effect(QWidget* parent = nullptr);
};

} // namespace movara
