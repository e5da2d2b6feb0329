// The message at the end of a run the user is not watching: shown only while the window
// is out of view, through the desktop's notification server (a server of the test's own
// on a bus of its own, a dbus-daemon it starts with a private configuration) or the tray
// icon, and a click on it opens the output folder through the desktop (a recording
// stand-in here: no file manager opens).

#include "app/run_notifier.h"
#include "platform/desktop_notices.h"
#include "support/recording_desktop.h"
#include "support/test_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <mutex>
#include <vector>

using namespace movara;

// A notification server as the desktops have one: it writes down what it was asked to
// show. It answers on a thread of its own, as a server in another process would.
class NoticeServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString app, icon, title, text;
        QStringList actions;
        QString desktopEntry;
        uint replaces = 0;
    };
    std::vector<Notice> notices() {
        std::lock_guard<std::mutex> lock(mutex_);
        return notices_;
    }

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& title,
                const QString& text, const QStringList& actions, const QVariantMap& hints,
                int /*timeout*/) {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back({app, icon, title, text, actions,
                            hints.value(QStringLiteral("desktop-entry")).toString(), replaces});
        return replaces != 0 ? replaces : static_cast<uint>(notices_.size()) + 40;
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

private:
    std::mutex mutex_;
    std::vector<Notice> notices_;
};

class RunNotifierTest : public QObject {
    Q_OBJECT
private slots:
    void showsOnlyOutOfViewAndAClickOpensTheFolder_data();
    void showsOnlyOutOfViewAndAClickOpensTheFolder();
    void withoutATrayOrServerNothingIsShown();
    void withoutATrayTheDesktopShowsTheNotice();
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
    RunNotifier notifier(&tray, nullptr, desktop);
    std::vector<QString> messages;
    notifier.show = [&messages](const QString& title, const QString& body) {
        messages.push_back(title + QLatin1Char('|') + body);
        return true;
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

void RunNotifierTest::withoutATrayOrServerNothingIsShown() {
    test::RecordingDesktop desktop;
    // A bus that does not answer: no server.
    DesktopNotices none(QDBusConnection(QStringLiteral("no bus")));
    QVERIFY(!none.available());
    RunNotifier notifier(nullptr, &none, desktop);
    QVERIFY(!notifier.notify(WindowShown::InTray, {2, 0}, "/home/me/Output"));
    notifier.windowBack(); // harmless
    QVERIFY(desktop.locals.empty());
}

void RunNotifierTest::withoutATrayTheDesktopShowsTheNotice() {
    test::TestBus bus;
    QVERIFY2(!bus.address().isEmpty(), "dbus-daemon did not start");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    QDBusConnection serving =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("server"));
    QVERIFY(client.isConnected() && serving.isConnected());

    DesktopNotices notices(client);
    QVERIFY(!notices.available()); // nobody has the name yet
    QThread thread;
    NoticeServer server;
    server.moveToThread(&thread);
    thread.start();
    QVERIFY(serving.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(serving.registerService(QStringLiteral("org.freedesktop.Notifications")));
    QVERIFY(notices.available());

    test::RecordingDesktop desktop;
    RunNotifier notifier(nullptr, &notices, desktop);
    QVERIFY(notifier.notify(WindowShown::Minimised, {1, 1}, "/home/me/Videos/Movara"));
    std::vector<NoticeServer::Notice> shown = server.notices();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].title, QStringLiteral("Conversion finished"));
    QCOMPARE(shown[0].text,
             QStringLiteral("1 file converted, 1 failed.\nClick here to open the output folder."));
    QCOMPARE(shown[0].app, QStringLiteral("Movara"));
    QCOMPARE(shown[0].desktopEntry, QStringLiteral("movara"));
    QVERIFY(shown[0].actions.contains(QStringLiteral("default")));

    // A click on another program's notice is not ours.
    const auto invoke = [&serving](uint id) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        return serving.send(signal);
    };
    QVERIFY(invoke(7));
    QTest::qWait(200);
    QVERIFY(desktop.locals.empty());
    QVERIFY(invoke(41));
    QVERIFY(QTest::qWaitFor([&] { return !desktop.locals.empty(); }, 5000));
    QCOMPARE(desktop.locals, std::vector<std::string>{"/home/me/Videos/Movara"});

    // The next run's notice takes the place of the last one.
    QVERIFY(notifier.notify(WindowShown::InTray, {2, 0}, "/home/me/Videos/Movara"));
    shown = server.notices();
    QCOMPARE(shown.size(), std::size_t{2});
    QCOMPARE(shown[1].replaces, 41u);
    QCOMPARE(shown[1].text,
             QStringLiteral("2 files converted.\nClick here to open the output folder."));

    serving.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    thread.quit();
    thread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
}

QTEST_MAIN(RunNotifierTest)
#include "run_notifier_test.moc"
