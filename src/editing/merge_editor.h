#pragma once
// Groups jobs into merge jobs. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_Merge : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Merge(QWidget* parent = nullptr);
};

} // namespace movara
