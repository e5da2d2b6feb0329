#pragma once
// The progress window of a conversion run. Created once at start-up and shown modally.

#include <QDialog>

namespace movara {

class TForm_Convert : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Convert(QWidget* parent = nullptr);
};

} // namespace movara
