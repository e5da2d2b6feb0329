// The message at the end of a run the user is not watching: shown through the tray
// icon only while the window is out of view, and a click on it opens the output folder
// through the desktop (a recording stand-in here: no file manager opens).

#include "app/run_notifier.h"
#include "support/recording_desktop.h"

#include <QSystemTrayIcon>
#include <QTest>

#include <vector>

using namespace movara;

class RunNotifierTest : public QObject {
    Q_OBJECT
private slots:
    void showsOnlyOutOfViewAndAClickOpensTheFolder_data();
    void showsOnlyOutOfViewAndAClickOpensTheFolder();
    void withoutATrayNothingIsShown();
};

void RunNotifierTest::showsOnlyOutOfViewAndAClickOpensTheFolder_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("converted");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("text"); // empty: no message
    const QString click = QStringLiteral("\nClick here to open the output folder.");
    QTest::newRow("in view") << static_cast<int>(WindowShown::Normal) << 3 << 0 << QString();
    QTest::newRow("in the tray") << static_cast<int>(WindowShown::InTray) << 3 << 0
                                 << QStringLiteral("3 files converted.") + click;
    QTest::newRow("minimised, some failed")
        << static_cast<int>(WindowShown::Minimised) << 1 << 2
        << QStringLiteral("1 file converted, 2 failed.") + click;
}

void RunNotifierTest::showsOnlyOutOfViewAndAClickOpensTheFolder() {
    QFETCH(int, shown);
    QFETCH(int, converted);
    QFETCH(int, failed);
    QFETCH(QString, text);
    QSystemTrayIcon tray; // exists without a desktop tray; it is never shown here
    test::RecordingDesktop desktop;
    RunNotifier notifier(&tray, desktop);
    std::vector<QString> messages;
    notifier.show = [&messages](const QString& title, const QString& body) {
        messages.push_back(title + QLatin1Char('|') + body);
    };
    const bool notified =
        notifier.notify(static_cast<WindowShown>(shown), {converted, failed}, "/home/me/Output");
    QCOMPARE(notified, !text.isEmpty());
    if (text.isEmpty()) {
        QVERIFY(messages.empty());
    } else {
        QCOMPARE(messages, std::vector<QString>{QStringLiteral("Conversion finished|") + text});
    }

    emit tray.messageClicked();
    const std::vector<std::string> opened =
        text.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{"/home/me/Output"};
    QCOMPARE(desktop.locals, opened);
    QVERIFY(desktop.urls.empty());
}

void RunNotifierTest::withoutATrayNothingIsShown() {
    test::RecordingDesktop desktop;
    RunNotifier notifier(nullptr, desktop);
    QVERIFY(!notifier.notify(WindowShown::InTray, {2, 0}, "/home/me/Output"));
    notifier.windowBack(); // harmless
    QVERIFY(desktop.locals.empty());
}

QTEST_MAIN(RunNotifierTest)
#include "run_notifier_test.moc"
