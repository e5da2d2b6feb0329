// The picture button and the picture control: sizing to one frame, which frame shows
// in which state, the fade on screen and on its timer, click by mouse, keyboard and
// accessibility, and drawing nothing without a picture.

#include "controls/kiv_button.h"
#include "controls/kiv_image.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace movara;

namespace {

// Frame colours of the test strip: normal, hover, pressed, disabled.
const QColor kFrameColour[4] = {QColor(200, 40, 40), QColor(40, 180, 60), QColor(40, 60, 200),
                                QColor(128, 128, 128)};
// Magenta is neither a frame colour nor the ring's colour, so a pixel of it means that nothing was
// drawn there.
const QColor kBackground(255, 0, 255);
// Compared pixel for pixel with the drawn ring, so it has to be exactly the colour the button
// uses.
const QColor kRing(0x28, 0x76, 0xd4);

QImage strip(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    const int frame = width / 4;
    for (int i = 0; i < 4; ++i) {
        // The last frame takes what the division leaves over, so no column stays unpainted: a
        // width of 123 gives three frames of 30 and one of 33.
        p.fillRect(i * frame, 0, i == 3 ? width - 3 * frame : frame, height, kFrameColour[i]);
    }
    return image;
}

// A magenta window with one button at (10, 10), so that whatever the button draws,
// or does not draw, shows against a known background.
struct Host {
    QWidget window;
    // A child of window, which deletes it; nothing else in Host frees it.
    TKivButton* button;
    explicit Host(const QImage& picture = strip(120, 30)) {
        window.resize(200, 120);
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, kBackground);
        window.setPalette(pal);
        button = new TKivButton(&window);
        button->move(10, 10);
        // With a null picture SetPicture is not called at all, so the button keeps the state it
        // was constructed with.
        if (!picture.isNull()) {
            button->SetPicture(picture);
        }
    }
    // grab renders the window and its children without needing it on the screen, so most of these
    // tests never show it.
    QImage shot() { return window.grab().toImage(); }
    // The colour at the button's centre.
    QColor centre() {
        // The button sits at (10, 10), so a 30 x 30 one is read at (25, 25), well away from the
        // focus ring at its edge.
        return shot().pixelColor(10 + button->width() / 2, 10 + button->height() / 2);
    }
    // Sent straight to the button, so the result does not depend on where the real pointer is and
    // the handler has run when this returns. The local point (5, 5) is (15, 15) in the window
    // because of the button's offset.
    void enter() {
        QEnterEvent e(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
        QApplication::sendEvent(button, &e);
    }
    void leave() {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(button, &e);
    }
};

// The colour expected at a fade level, channel by channel: the normal value plus the table's share
// of the difference. The difference may be negative, as for red, 40 - 200 = -160. Using the shared
// blend table instead of fresh arithmetic avoids rounding differences in the exact comparisons.
QColor blended(int level) {
    const QColor n = kFrameColour[0], h = kFrameColour[1];
    const BlendTable& t = blend_table();
    auto mix = [&](int a, int b) { return a + t.at(level, b - a); };
    return QColor(mix(n.red(), h.red()), mix(n.green(), h.green()), mix(n.blue(), h.blue()));
}

} // namespace

class KivButtonTest : public QObject {
    Q_OBJECT
private slots:
    void aNewButtonIsLargeAndStill();
    void sizesToOneFrame_data();
    void sizesToOneFrame();
    void showsTheFrameOfItsState_data();
    void showsTheFrameOfItsState();
    void aDisabledButtonIgnoresEnteringAndLeaving();
    void theFadeIsDrawnTickByTick();
    void leavingMidFadeReversesWithoutAJump();
    void theTimerRunsTheFadeToItsEnd();
    void pressAndReleaseClick_data();
    void pressAndReleaseClick();
    void keysClick_data();
    void keysClick();
    void focusRingIsDrawnOverTheFrame();
    void screenReadersSeeAButtonThatClicks();
    void withoutAPictureNothingIsDrawn_data();
    void withoutAPictureNothingIsDrawn();
    void imageReportsEnterAndLeave();
};

// The state before any picture is set. TabFocus means the Tab key reaches the button but a mouse
// click does not give it the focus.
void KivButtonTest::aNewButtonIsLargeAndStill() {
    TKivButton button;
    QCOMPARE(button.size(), QSize(105, 105));
    QVERIFY(button.Picture().isNull());
    QVERIFY(!button.Ani());
    QVERIFY(!button.fadeTimerActive());
    QCOMPARE(button.focusPolicy(), Qt::TabFocus);
}

void KivButtonTest::sizesToOneFrame_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("ani");
    QTest::newRow("120 x 30") << strip(120, 30) << QSize(30, 30) << true;
    // 123 / 4 is 30 in whole numbers; the three spare pixels do not widen the button.
    QTest::newRow("width not divisible by 4") << strip(123, 30) << QSize(30, 30) << true;
    QTest::newRow("wide strip") << strip(400, 50) << QSize(100, 50) << true;
    // A null picture changes neither the size of 105 x 105 nor the fade, which stays off. The rows
    // with a strip expect it to be on without a call to SetAni.
    QTest::newRow("no picture") << QImage() << QSize(105, 105) << false;
}

void KivButtonTest::sizesToOneFrame() {
    QFETCH(QImage, picture);
    QFETCH(QSize, size);
    QFETCH(bool, ani);
    TKivButton button;
    button.SetPicture(picture);
    QCOMPARE(button.size(), size);
    QCOMPARE(button.sizeHint(), size);
    QCOMPARE(button.Ani(), ani);
}

void KivButtonTest::showsTheFrameOfItsState_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("frame");
    QTest::newRow("normal") << "normal" << 0;
    QTest::newRow("hover, no fade") << "hover" << 1;
    QTest::newRow("left again, no fade") << "hover-leave" << 0;
    QTest::newRow("pressed") << "pressed" << 2;
    // Expects the hover frame although no enter event was sent: releasing the mouse over the
    // button is enough.
    QTest::newRow("released") << "released" << 1;
    QTest::newRow("disabled") << "disabled" << 3;
}

void KivButtonTest::showsTheFrameOfItsState() {
    QFETCH(QString, state);
    QFETCH(int, frame);
    Host host;
    // Setting the picture in Host switched the fade on. With it off the frames change at once and
    // no tick is needed before reading the colour.
    host.button->SetAni(false);
    const QPoint inside(15, 15);
    // Matches both "hover" and "hover-leave"; the second goes on to leave as well.
    if (state.startsWith("hover")) {
        host.enter();
    }
    if (state == "hover-leave") {
        host.leave();
    }
    if (state == "pressed" || state == "released") {
        QTest::mousePress(host.button, Qt::LeftButton, {}, inside);
    }
    if (state == "released") {
        QTest::mouseRelease(host.button, Qt::LeftButton, {}, inside);
    }
    if (state == "disabled") {
        host.button->setEnabled(false);
    }
    QCOMPARE(static_cast<int>(host.button->shownFrame()), frame);
    QCOMPARE(host.centre(), kFrameColour[frame]);
    QVERIFY(!host.button->fadeTimerActive());
}

void KivButtonTest::aDisabledButtonIgnoresEnteringAndLeaving() {
    Host host;
    host.enter();
    host.button->fadeTick(); // a fade under way when the button is disabled stops
    host.button->setEnabled(false);
    QVERIFY(!host.button->fadeTimerActive());
    // Both ways of changing frames are tried, since each could bring the hover frame back on a
    // disabled button.
    for (bool ani : {true, false}) {
        host.button->SetAni(ani);
        host.enter();
        QVERIFY(!host.button->fadeTimerActive());
        QCOMPARE(host.button->shownFrame(), KivFrame::Disabled);
        QCOMPARE(host.centre(), kFrameColour[3]);
        host.leave();
        QVERIFY(!host.button->fadeTimerActive());
        QCOMPARE(host.centre(), kFrameColour[3]);
    }
    // The interrupted fade was put back to zero, so the button comes back with the normal frame
    // and not with a half-blended one.
    QCOMPARE(host.button->fade().level(), 0);
    host.button->setEnabled(true);
    QCOMPARE(host.button->shownFrame(), KivFrame::Normal);
    QCOMPARE(host.centre(), kFrameColour[0]);
}

void KivButtonTest::theFadeIsDrawnTickByTick() {
    Host host;
    host.enter();
    QVERIFY(host.button->fadeTimerActive());
    QCOMPARE(host.centre(), kFrameColour[0]); // nothing changes before the first tick
    int ticks = 0;
    // No events are processed in this loop, so the real timer cannot add ticks and the count is
    // exact. The limit of 100 ends the loop if the fade should never finish.
    while (host.button->fadeTimerActive() && ticks < 100) {
        host.button->fadeTick();
        ++ticks;
        if (ticks <= 25) {
            QVERIFY(host.button->showsBlend());
            // Each tick shows a level 10 higher, beginning at 0: tick 1 shows 0, tick 2 shows 10,
            // tick 25 shows 240. The 26th ends the fade on the plain hover frame.
            QCOMPARE(host.button->shownLevel(), (ticks - 1) * 10);
            QCOMPARE(host.centre(), blended((ticks - 1) * 10));
        }
    }
    QCOMPARE(ticks, 26);
    QVERIFY(!host.button->showsBlend());
    QCOMPARE(host.button->shownFrame(), KivFrame::Hover);
    QCOMPARE(host.centre(), kFrameColour[1]);
}

void KivButtonTest::leavingMidFadeReversesWithoutAJump() {
    Host host;
    host.enter();
    for (int i = 0; i < 10; ++i) {
        host.button->fadeTick();
    }
    // Ten ticks show the levels 0 to 90.
    QCOMPARE(host.button->shownLevel(), 90);
    host.leave();
    QVERIFY(host.button->fadeTimerActive());
    QCOMPARE(host.centre(), blended(90)); // leaving itself draws nothing
    host.button->fadeTick();
    // The first tick after leaving still shows 100, the level that was due next, and only then
    // does the fade go down. The colour therefore moves by one step at the turn and does not jump.
    QCOMPARE(host.button->shownLevel(), 100);
    QCOMPARE(host.centre(), blended(100));
    host.button->fadeTick();
    QCOMPARE(host.centre(), blended(90));
    // Two ticks were already made by hand since leaving, and they belong to the total.
    int ticks = 2;
    while (host.button->fadeTimerActive() && ticks < 100) {
        host.button->fadeTick();
        ++ticks;
    }
    QCOMPARE(ticks, 11); // 100, 90, ..., 0
    QCOMPARE(host.button->shownFrame(), KivFrame::Normal);
    QCOMPARE(host.centre(), kFrameColour[0]);
}

// Here the timer itself drives the fade through the event loop, unlike the tests that call
// fadeTick. The generous time limit allows for a slow machine; only the end states are checked,
// not the duration.
void KivButtonTest::theTimerRunsTheFadeToItsEnd() {
    Host host;
    QSignalSpy entered(host.button, &TKivButton::OnMouseEnter);
    QSignalSpy left(host.button, &TKivButton::OnMouseLeave);
    host.enter();
    QCOMPARE(entered.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!host.button->fadeTimerActive(), 5000);
    QCOMPARE(host.button->shownFrame(), KivFrame::Hover);
    QCOMPARE(host.button->fade().level(), 255);
    host.leave();
    QCOMPARE(left.count(), 1);
    QVERIFY(host.button->fadeTimerActive());
    QTRY_VERIFY_WITH_TIMEOUT(!host.button->fadeTimerActive(), 5000);
    QCOMPARE(host.button->shownFrame(), KivFrame::Normal);
    QCOMPARE(host.centre(), kFrameColour[0]);
}

void KivButtonTest::pressAndReleaseClick_data() {
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("clicks");
    QTest::newRow("released over the button") << QPoint(20, 20) << 1;
    // The button is 30 wide, so x = 60 is outside it.
    QTest::newRow("released beside it") << QPoint(60, 20) << 0;
}

void KivButtonTest::pressAndReleaseClick() {
    QFETCH(QPoint, releaseAt);
    QFETCH(int, clicks);
    Host host;
    QSignalSpy clicked(host.button, &QAbstractButton::clicked);
    host.enter();
    host.button->fadeTick();
    host.button->fadeTick();
    QTest::mousePress(host.button, Qt::LeftButton, {}, QPoint(15, 15));
    QVERIFY(!host.button->fadeTimerActive()); // the press stops the fade
    // The press does not just halt the fade, it completes it. After the release the hover frame
    // therefore shows at once, without the rest of the fade.
    QCOMPARE(host.button->fade().level(), 255);
    QCOMPARE(host.centre(), kFrameColour[2]);
    QCOMPARE(clicked.count(), 0);
    QTest::mouseRelease(host.button, Qt::LeftButton, {}, releaseAt);
    // The hover frame shows in both rows, also when the release was beside the button and no click
    // came of it, because no leave event was sent.
    QCOMPARE(host.centre(), kFrameColour[1]);
    QCOMPARE(clicked.count(), clicks);
}

void KivButtonTest::keysClick_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Space") << int(Qt::Key_Space) << true << 1;
    QTest::newRow("Return") << int(Qt::Key_Return) << true << 1;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << true << 1;
    QTest::newRow("another key") << int(Qt::Key_A) << true << 0;
    QTest::newRow("Space, disabled") << int(Qt::Key_Space) << false << 0;
}

void KivButtonTest::keysClick() {
    QFETCH(int, key);
    QFETCH(bool, enabled);
    QFETCH(int, clicks);
    Host host;
    host.button->setEnabled(enabled);
    QSignalSpy clicked(host.button, &QAbstractButton::clicked);
    QTest::keyPress(host.button, Qt::Key(key));
    // Keys that do not click must not press the button either, but for them only the final frame
    // is checked.
    if (clicks > 0) {
        QCOMPARE(host.centre(), kFrameColour[2]); // held down: the pressed frame
    }
    QTest::keyRelease(host.button, Qt::Key(key));
    QCOMPARE(clicked.count(), clicks);
    // A key does not count as hovering: the button goes back to normal, unlike after a mouse
    // release. Disabled, it keeps frame 3 throughout.
    QCOMPARE(host.centre(), kFrameColour[enabled ? 0 : 3]);
}

void KivButtonTest::focusRingIsDrawnOverTheFrame() {
    Host host;
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    // A widget can hold the keyboard focus only in an active window, and activation arrives
    // through the event loop. That is why the focus checks below wait.
    host.window.activateWindow();
    host.button->clearFocus(); // the window hands it the focus when it is activated
    QTRY_VERIFY(!host.button->hasFocus());
    // One pixel in from the left edge and halfway down the 30 pixel height: (11, 25) in the
    // window.
    const QPoint edge(10 + 1, 10 + 15); // on the ring's line, left side
    QCOMPARE(host.shot().pixelColor(edge), kFrameColour[0]);
    host.button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(host.button->hasFocus());
    QCOMPARE(host.shot().pixelColor(edge), kRing);
    QCOMPARE(host.centre(), kFrameColour[0]); // the frame still shows inside
    host.button->clearFocus();
    QCOMPARE(host.shot().pixelColor(edge), kFrameColour[0]);
}

void KivButtonTest::screenReadersSeeAButtonThatClicks() {
    Host host;
    host.button->setAccessibleName(QStringLiteral("Add Files"));
    QSignalSpy clicked(host.button, &QAbstractButton::clicked);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(host.button);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Add Files"));
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    // The route a screen reader takes, with no mouse or key event involved. The click comes only
    // after the button has been down for a moment, so it is waited for, and the frame is read
    // after that.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(clicked.count(), 1); // an animated click: down for a moment, then up
    QCOMPARE(host.centre(), kFrameColour[0]);
}

void KivButtonTest::withoutAPictureNothingIsDrawn_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("idle") << "idle";
    QTest::newRow("fading in") << "fade";
    QTest::newRow("pressed") << "pressed";
    QTest::newRow("disabled") << "disabled";
    QTest::newRow("focused") << "focused";
    QTest::newRow("picture taken away") << "cleared";
}

void KivButtonTest::withoutAPictureNothingIsDrawn() {
    QFETCH(QString, state);
    // The "cleared" row starts with a real strip and then loses it, which would reveal an old
    // frame kept by the button. The others never have a picture.
    Host host(state == "cleared" ? strip(120, 30) : QImage());
    if (state == "cleared") {
        host.button->SetPicture(QImage());
    }
    // Without a picture the fade is off by default, so it is switched on here; otherwise the
    // "fade" row would not try the blended drawing at all.
    host.button->SetAni(true);
    if (state == "fade") {
        host.enter();
        for (int i = 0; i < 5; ++i) {
            host.button->fadeTick();
        }
    } else if (state == "pressed") {
        QTest::mousePress(host.button, Qt::LeftButton, {}, QPoint(10, 10));
    } else if (state == "disabled") {
        host.button->setEnabled(false);
    } else if (state == "focused") {
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        host.button->setFocus(Qt::TabFocusReason);
    }
    const QImage shot = host.shot();
    // The whole window is searched, not just the button's centre, so a stray focus ring or edge is
    // found too. The first differing pixel ends the test with its position.
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) != kBackground) {
                QFAIL(qPrintable(QStringLiteral("drawn at %1, %2").arg(x).arg(y)));
            }
        }
    }
}

// The picture control is tested without a window or a picture, as the events are sent to it
// directly. Each event must raise its own signal once and leave the other's count alone.
void KivButtonTest::imageReportsEnterAndLeave() {
    TKivImage image;
    QSignalSpy entered(&image, &TKivImage::OnMouseEnter);
    QSignalSpy left(&image, &TKivImage::OnMouseLeave);
    QEnterEvent in(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&image, &in);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 0);
    QEvent out(QEvent::Leave);
    QApplication::sendEvent(&image, &out);
    QCOMPARE(left.count(), 1);
    QCOMPARE(entered.count(), 1);
}

QTEST_MAIN(KivButtonTest)
#include "kiv_button_test.moc"
