// The about window and the Help menu's actions. Every link goes to a recording
// stand-in of the desktop: nothing here opens a browser or a mail program.

#include "base/app_paths.h"
#include "support/recording_desktop.h"
#include "support/test_env.h"
#include "update/about_dialog.h"
#include "update/help_menu.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

using namespace movara;

namespace {

// Sends the enter or leave event straight to the label, so the result does not depend on where the
// real pointer is. sendEvent delivers before it returns, so the caller can check the colour on the
// next line.
void hover(QLabel* label, bool over) {
    if (over) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(label, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(label, &e);
    }
}

} // namespace

// Each slot builds its own window, and its own recording desktop where it needs one, so no
// recorded address carries over from one test or data row to the next. A slot ending in _data
// fills the rows for the slot with the same name.
class AboutDialogTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheVersion();
    void linksOpenThroughTheDesktop_data();
    void linksOpenThroughTheDesktop();
    void linksTurnColourUnderTheMouse();
    void okClosesWithResultOne();
    void helpMenuActions_data();
    void helpMenuActions();
    void aboutIsCentredAndShowsTheConfiguredAddresses();
};

void AboutDialogTest::showsTheVersion() {
    TForm_About about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.size(), QSize(375, 240));
    QCOMPARE(about.ver->text(), QStringLiteral("2.0"));
    QCOMPARE(about.Label4->text(), QStringLiteral("Version"));
    QCOMPARE(about.Button_OK->text(), QStringLiteral("OK"));
    QVERIFY(!(about.windowFlags() & Qt::WindowCloseButtonHint));
    // This mask holds both the minimize and the maximize bit, so the check fails if either button
    // is present.
    QVERIFY(!(about.windowFlags() & Qt::WindowMinMaxButtonsHint));
}

// Each row names a label, a way to activate it and the one address that must be opened. An empty
// address means that nothing may be opened.
void AboutDialogTest::linksOpenThroughTheDesktop_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    const QString mail = "mailto:support@movara.example.org";
    const QString site = "https://movara.example.org/";
    QTest::newRow("e-mail, click") << "Label1"
                                   << "click" << mail;
    QTest::newRow("e-mail, Return") << "Label1"
                                    << "return" << mail;
    QTest::newRow("web site, click") << "Label2"
                                     << "click" << site;
    QTest::newRow("web site, Space") << "Label2"
                                     << "space" << site;
    // The press lands on the link but the release does not, so this must not count as a click.
    QTest::newRow("web site, released outside") << "Label2"
                                                << "outside"
                                                << "";
    QTest::newRow("web site, right button") << "Label2"
                                            << "right"
                                            << "";
}

void AboutDialogTest::linksOpenThroughTheDesktop() {
    QFETCH(QString, link);
    QFETCH(QString, how);
    QFETCH(QString, expected);
    test::RecordingDesktop desktop;
    TForm_About about(nullptr, &desktop);
    // The lookup goes by object name, so the names set on the labels have to match the strings in
    // the rows.
    auto* label = about.findChild<QLabel*>(link);
    QVERIFY(label);
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    if (how == "click") {
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
    } else if (how == "return") {
        QTest::keyClick(label, Qt::Key_Return);
    } else if (how == "space") {
        QTest::keyClick(label, Qt::Key_Space);
    } else if (how == "outside") {
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(4, 4));
        // The release goes to the same label as the press, at a point 20 pixels left of its edge,
        // as when the button is let go after sliding off.
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(-20, 4));
    } else if (how == "right") {
        QTest::mouseClick(label, Qt::RightButton, {}, QPoint(4, 4));
    }
    // An empty address has to become an empty list, not a list holding one empty string. Comparing
    // whole lists also catches a link that opens twice.
    const std::vector<std::string> want = expected.isEmpty()
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{expected.toStdString()};
    QCOMPARE(desktop.urls, want);
    QVERIFY(desktop.locals.empty());
}

// Checks the colour in two ways, through linkColour and in the style sheet text, so the reported
// colour and the styled one cannot drift apart. The final check after leaving shows that the
// normal colour comes back.
void AboutDialogTest::linksTurnColourUnderTheMouse() {
    TForm_About about;
    for (QLabel* link : {about.Label1, about.Label2}) {
        QCOMPARE(TForm_About::linkColour(link), QColor(115, 137, 202));
        hover(link, true);
        QCOMPARE(TForm_About::linkColour(link), QColor(185, 207, 252));
        QVERIFY(link->styleSheet().contains("rgb(185, 207, 252)"));
        hover(link, false);
        QCOMPARE(TForm_About::linkColour(link), QColor(115, 137, 202));
        QVERIFY(link->styleSheet().contains("rgb(115, 137, 202)"));
    }
    // The version texts keep their grey whatever the mouse does.
    QVERIFY(about.ver->styleSheet().contains("rgb(185, 185, 185)"));
}

void AboutDialogTest::okClosesWithResultOne() {
    TForm_About about;
    // Queued before exec() because exec() blocks: the click is delivered by the dialog's own event
    // loop. Without it the dialog would never end.
    QTimer::singleShot(0, about.Button_OK, &QPushButton::click);
    QCOMPARE(about.exec(), 1);
    QVERIFY(!about.isVisible());
}

// The first four rows run without a Setup.ini and expect the built-in addresses; the "own" rows
// expect the ones from its [Links] section. The e-mail address stands there bare, and the menu has
// to put "mailto:" in front.
void AboutDialogTest::helpMenuActions_data() {
    QTest::addColumn<QString>("setup"); // Setup.ini, "" for none
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("url");   // "" when a local file is expected
    QTest::addColumn<QString>("local"); // relative to the program folder
    const QString own = "[Links]\nHomePage=https://own.example.com/\n"
                        "ProductPage=https://own.example.com/movara\nEmail=desk@own.example.com\n";
    QTest::newRow("home page") << ""
                               << "HomePage1Click"
                               << "https://movara.example.org/"
                               << "";
    QTest::newRow("product page") << ""
                                  << "ProductPage1Click"
                                  << "https://movara.example.org/converter/"
                                  << "";
    QTest::newRow("email") << ""
                           << "Email1Click"
                           << "mailto:support@movara.example.org"
                           << "";
    // The only row with an empty url, which sends the test down its branch for local files.
    QTest::newRow("help") << ""
                          << "Help2Click"
                          << ""
                          << "Help.html";
    QTest::newRow("own home page") << own << "HomePage1Click"
                                   << "https://own.example.com/"
                                   << "";
    QTest::newRow("own product page") << own << "ProductPage1Click"
                                      << "https://own.example.com/movara"
                                      << "";
    QTest::newRow("own email") << own << "Email1Click"
                               << "mailto:desk@own.example.com"
                               << "";
}

// Setup.ini is written before the paths and the menu are made, so it is already in place when they
// are set up.
void AboutDialogTest::helpMenuActions() {
    QFETCH(QString, setup);
    QFETCH(QString, action);
    QFETCH(QString, url);
    QFETCH(QString, local);
    test::TempDir folder;
    if (!setup.isEmpty()) {
        test::write_file(folder / "Setup.ini", setup.toStdString());
    }
    const AppPaths paths = AppPaths::for_program_dir(folder.path().string());
    test::RecordingDesktop desktop;
    TForm_About about(nullptr, &desktop);
    HelpMenu menu(paths, about, desktop);
    // The slot is called by name, so a renamed slot shows up here as a false return, not as a
    // build error. The menu lives in this thread, so the call has finished when invokeMethod
    // returns.
    QVERIFY(QMetaObject::invokeMethod(&menu, action.toLatin1().constData()));
    if (url.isEmpty()) {
        QVERIFY(desktop.urls.empty());
        // The file name is appended to program_dir as it is, with no separator added here.
        QCOMPARE(desktop.locals, std::vector<std::string>{paths.program_dir + local.toStdString()});
    } else {
        QCOMPARE(desktop.urls, std::vector<std::string>{url.toStdString()});
        QVERIFY(desktop.locals.empty());
    }
}

void AboutDialogTest::aboutIsCentredAndShowsTheConfiguredAddresses() {
    test::TempDir folder;
    test::write_file(folder / "Setup.ini",
                     "[Links]\nHomePage=https://own.example.com/\nEmail=desk@own.example.com\n");
    const AppPaths paths = AppPaths::for_program_dir(folder.path().string());
    test::RecordingDesktop desktop;
    TForm_About about(nullptr, &desktop);
    HelpMenu menu(paths, about, desktop);

    bool modal = false;
    QPoint at;
    QString mail, site;
    // Runs inside the modal window and only records what it sees. The checks wait until the window
    // has closed, because a failing check in here would return before OK is clicked and leave it
    // open.
    QTimer::singleShot(0, [&] {
        modal = about.isVisible() && about.isModal();
        at = about.pos();
        mail = about.Label1->text();
        site = about.Label2->text();
        // Clicking the link must leave the window open, and it has to use the configured address,
        // not the built-in one.
        QTest::mouseClick(about.Label1, Qt::LeftButton, {}, QPoint(4, 4));
        about.Button_OK->click();
    });
    // Returns once the timer's lambda has clicked OK, so the recorded values are filled in by
    // then. If it returned without waiting, modal would still be false.
    menu.About1Click();
    QVERIFY(modal);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The halves are whole-number divisions: 375 / 2 is 187 and 240 / 2 is 120. On a 1920 x 1080
    // screen at the origin the window stands at (773, 420). The whole screen counts, not just the
    // part that panels leave free.
    QCOMPARE(at, QPoint(screen.x() + screen.width() / 2 - 375 / 2,
                        screen.y() + screen.height() / 2 - 240 / 2));
    QCOMPARE(mail, QStringLiteral("desk@own.example.com"));
    QCOMPARE(site, QStringLiteral("https://own.example.com/"));
    QCOMPARE(desktop.urls, std::vector<std::string>{"mailto:desk@own.example.com"});
}

QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
