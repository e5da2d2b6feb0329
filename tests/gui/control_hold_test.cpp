// The main window's controls during a run: held off, then exactly those brought back;
// a window among the children (the progress window) keeps working.

#include "controls/control_hold.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace movara;

class ControlHoldTest : public QObject {
    Q_OBJECT
private slots:
    void holdsAndRestoresOnlyWhatWasOn();
};

void ControlHoldTest::holdsAndRestoresOnlyWhatWasOn() {
    QWidget window;
    auto* on = new QPushButton(&window);
    auto* off = new QPushButton(&window);
    off->setEnabled(false);
    auto* gone = new QPushButton(&window);
    auto* progress = new QDialog(&window);

    ControlHold hold;
    hold.hold(&window);
    QVERIFY(hold.holding());
    QVERIFY(!on->isEnabled());
    QVERIFY(!off->isEnabled());
    QVERIFY(!gone->isEnabled());
    QVERIFY(progress->isEnabled());
    QVERIFY(window.isEnabled());

    delete gone; // a control that went meanwhile is passed over
    hold.release();
    QVERIFY(!hold.holding());
    QVERIFY(on->isEnabled());
    QVERIFY(!off->isEnabled()); // it was off before the run
}

QTEST_MAIN(ControlHoldTest)
#include "control_hold_test.moc"
