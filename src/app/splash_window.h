#pragma once
// The splash picture shown modally at start-up, fading in, holding and fading out.

#include "app/splash_fade.h"

#include <QDialog>
#include <QTimer>

class QLabel;

namespace movara {

class Tlogo_flash : public QDialog {
    Q_OBJECT
public:
    explicit Tlogo_flash(QWidget* parent = nullptr);

    const SplashFade& fade() const { return fade_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Timer1Timer();
    void Timer2Timer();
    void sync();

    SplashFade fade_;
    QLabel* Image1;
    QTimer Timer1;
    QTimer Timer2;
};

} // namespace movara
