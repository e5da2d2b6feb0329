#pragma once
// A picture control that tells when the mouse enters and leaves it.

#include <QLabel>

namespace movara {

class TKivImage : public QLabel {
    Q_OBJECT
public:
    explicit TKivImage(QWidget* parent = nullptr);

signals:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace movara
