/*
 * Drives the splash dialog from a SplashFade, which makes the decisions while this window supplies
 * the events. Showing, timer timeouts and mouse buttons each go to fade_ first and then to sync(),
 * which copies the new state onto the real timers and the window.
 */
#include "app/splash_window.h"

#include "controls/pictures.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>

namespace movara {

Tlogo_flash::Tlogo_flash(QWidget* parent) : QDialog(parent), Image1(new QLabel(this)) {
    setObjectName(QStringLiteral("logo_flash"));
    setWindowTitle(QStringLiteral("LOGO"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(450, 227);
    setWindowOpacity(0.0);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 450, 227);
    Image1->setPixmap(load_pixmap(QStringLiteral(":/pictures/splash.png")));
    Image1->setAccessibleName(QStringLiteral("Movara"));
    // The label covers the whole 450 x 227 window, so mouse events reach it rather than the
    // dialog.
    Image1->installEventFilter(this);
    Timer1.setInterval(SplashFade::kTickMs);
    Timer2.setInterval(SplashFade::kHoldMs);
    // Repeating, so isActive() stays true after a timeout; a single-shot timer would look stopped
    // to sync() after each firing.
    Timer2.setSingleShot(false);
    connect(&Timer1, &QTimer::timeout, this, &Tlogo_flash::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &Tlogo_flash::Timer2Timer);
}

void Tlogo_flash::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fade_.show();
    sync();
}

bool Tlogo_flash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && (event->type() == QEvent::MouseButtonPress ||
                              event->type() == QEvent::MouseButtonRelease)) {
        fade_.mouse_button();
        sync();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tlogo_flash::Timer1Timer() {
    fade_.tick();
    sync();
}

void Tlogo_flash::Timer2Timer() {
    fade_.hold_elapsed();
    sync();
}

// Mirrors the fade's timers and opacity onto the window; a timer that is started
// again by the fade restarts its interval, as re-enabling a stopped timer does.
void Tlogo_flash::sync() {
    // Acts only on a difference, because start() on a running QTimer would begin its interval
    // anew.
    if (fade_.timer1_running() != Timer1.isActive()) {
        fade_.timer1_running() ? Timer1.start() : Timer1.stop();
    }
    if (fade_.timer2_running() != Timer2.isActive()) {
        fade_.timer2_running() ? Timer2.start() : Timer2.stop();
    }
    // Dividing by 255.0 keeps the fraction: opacity 51 gives 0.2, where integer division would
    // give 0.
    setWindowOpacity(fade_.opacity() / 255.0);
    if (fade_.closed()) {
        Timer1.stop();
        Timer2.stop();
        accept();
    }
}

} // namespace movara
