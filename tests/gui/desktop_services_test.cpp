// The real desktop opener and the logind request, without reaching the desktop or
// the system: Qt's URL handlers catch what the opener hands to the desktop, and the
// power request is only built and read, never sent.

#include "controls/telling_desktop_open.h"
#include "platform/desktop_open.h"
#include "platform/logind_request.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace movara;

namespace {

// A desktop that has a handler for nothing, or for everything.
class FixedDesktop final : public DesktopOpen {
public:
    // The one flag answers both calls and the address is ignored, so a case picks success or
    // refusal at construction.
    explicit FixedDesktop(bool opens) : opens_(opens) {}
    bool open_url(const std::string&) override { return opens_; }
    bool open_local(const std::string&) override { return opens_; }

private:
    bool opens_;
};

// Takes every URL of the schemes it is registered for, in place of the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, so the cases can match entries by index.
    QList<QUrl> urls;
public slots:
    // The handler is registered by the name "take" and called through the meta-object, so this has
    // to stay a slot of that name taking one QUrl.
    void take(const QUrl& url) { urls << url; }
};

} // namespace

// Runs the opener against URL handlers that init() installs before each case and cleanup() removes
// after it. An opened address thus lands in catcher_, where the case reads it back. The refusal
// cases use a fixed inner desktop or drop the "file" handler, and the power cases inspect a D-Bus
// message that is built but not sent.
class DesktopServicesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Handlers belong to the whole process. A scheme missing here would go to the real
        // desktop, and cleanup() has to list the same ones.
        for (const char* scheme : {"https", "http", "mailto", "file"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher_, "take");
        }
    }
    void cleanup() {
        for (const char* scheme : {"https", "http", "mailto", "file"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
        // Cases compare the total count and index from 0, so nothing may carry over from the case
        // before.
        catcher_.urls.clear();
    }

    void pagesAndMailGoToTheDesktopAsAddresses() {
        SystemDesktopOpen open;
        QVERIFY(open.open_url("https://movara.example/help/index.html#run"));
        QVERIFY(open.open_url("mailto:support@movara.example?subject=Movara"));
        // An address typed into Setup.ini with a stray blank still opens.
        QVERIFY(open.open_url("https://movara.example/a page.html"));
        QCOMPARE(catcher_.urls.size(), 3);
        QCOMPARE(catcher_.urls[0].toString(),
                 QStringLiteral("https://movara.example/help/index.html#run"));
        QCOMPARE(catcher_.urls[1].scheme(), QStringLiteral("mailto"));
        QCOMPARE(catcher_.urls[1].path(), QStringLiteral("support@movara.example"));
        QCOMPARE(catcher_.urls[1].query(), QStringLiteral("subject=Movara"));
        // path() gives the decoded form with the blank, while toEncoded() below shows what is
        // really handed over, with the blank as %20.
        QCOMPARE(catcher_.urls[2].path(), QStringLiteral("/a page.html"));
        QCOMPARE(catcher_.urls[2].toEncoded(), QByteArray("https://movara.example/a%20page.html"));
    }

    void localPathsGoAsFileAddressesWhateverTheirCharacters() {
        SystemDesktopOpen open;
        const QStringList paths = {QStringLiteral("/home/ann/Videos/Output"),
                                   QStringLiteral("/home/ann/Vidéos/a #1 & 50%.mp4"),
                                   QStringLiteral("/tmp/with?question")};
        for (const QString& path : paths) {
            QVERIFY(open.open_local(path.toStdString()));
        }
        QCOMPARE(catcher_.urls.size(), paths.size());
        for (int i = 0; i < paths.size(); ++i) {
            QVERIFY(catcher_.urls[i].isLocalFile());
            QCOMPARE(catcher_.urls[i].toLocalFile(), paths[i]);
        }
    }

    void theSystemOpenerIsTheRealOne() {
        QVERIFY(system_desktop_open().open_local("/home/ann/Videos"));
        QCOMPARE(catcher_.urls.size(), 1);
        QCOMPARE(catcher_.urls[0], QUrl::fromLocalFile(QStringLiteral("/home/ann/Videos")));
    }

    // "opens" is the inner desktop's answer and "local" selects open_local or open_url.
    void aRefusedOpenIsToldWithWhatFailed_data() {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("what");
        QTest::newRow("folder opened") << true << true << QStringLiteral("/home/ann/Videos");
        QTest::newRow("folder refused") << false << true << QStringLiteral("/home/ann/Videos");
        QTest::newRow("help file refused")
            << false << true << QStringLiteral("/opt/movara/Help.html");
        QTest::newRow("page opened") << true << false << QStringLiteral("https://movara.example");
        QTest::newRow("mail refused")
            << false << false << QStringLiteral("mailto:a@movara.example");
    }

    void aRefusedOpenIsToldWithWhatFailed() {
        QFETCH(bool, opens);
        QFETCH(bool, local);
        QFETCH(QString, what);
        FixedDesktop inner(opens);
        std::vector<std::string> told;
        // The callback collects the texts, so no message box appears and the case need not dismiss
        // one.
        TellingDesktopOpen open(inner, [&](const std::string& text) { told.push_back(text); });
        const bool result =
            local ? open.open_local(what.toStdString()) : open.open_url(what.toStdString());
        QCOMPARE(result, opens);
        // A refusal is told exactly once and a success not at all.
        QCOMPARE(told.size(), size_t{opens ? 0u : 1u});
        if (!opens) {
            QVERIFY(QString::fromStdString(told[0]).contains(what));
        }
    }

    void aDesktopWithoutHandlerShowsAMessageWithThePath() {
        // No handler for file addresses and no desktop behind the offscreen platform:
        // the real opener refuses, and the user reads why in a warning box.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        SystemDesktopOpen system;
        TellingDesktopOpen open(system);
        QString shown;
        // Queued before the blocking call below: it fires inside the message box's own event loop.
        // If no box is active, "shown" stays empty and the last check fails.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr) {
                shown = box->text();
                // Ends the box's loop, which lets open_local() return.
                box->accept();
            }
        });
        QVERIFY(!open.open_local("/home/ann/Videos/Output"));
        QVERIFY2(shown.contains(QStringLiteral("\"/home/ann/Videos/Output\"")), qPrintable(shown));
    }

    void powerRequestsAskLogindInteractively_data() {
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("member");
        // The enum travels as an int, a type the data table already knows, and is cast back in the
        // test.
        QTest::newRow("restart") << int(PowerRequest::Reboot) << QStringLiteral("Reboot");
        QTest::newRow("power off") << int(PowerRequest::PowerOff) << QStringLiteral("PowerOff");
    }

    void powerRequestsAskLogindInteractively() {
        QFETCH(int, request);
        QFETCH(QString, member);
        const QDBusMessage m = logind_request(static_cast<PowerRequest>(request));
        QCOMPARE(m.type(), QDBusMessage::MethodCallMessage);
        QCOMPARE(m.service(), QStringLiteral("org.freedesktop.login1"));
        QCOMPARE(m.path(), QStringLiteral("/org/freedesktop/login1"));
        QCOMPARE(m.interface(), QStringLiteral("org.freedesktop.login1.Manager"));
        QCOMPARE(m.member(), member);
        QCOMPARE(m.arguments().size(), 1);
        // The type is checked apart from the value because toBool() would also accept an int 1,
        // whereas D-Bus marshals by the exact type and logind expects a boolean.
        QCOMPARE(m.arguments()[0].metaType(), QMetaType::fromType<bool>());
        QCOMPARE(m.arguments()[0].toBool(), true);
    }

private:
    UrlCatcher catcher_;
};

QTEST_MAIN(DesktopServicesTest)
#include "desktop_services_test.moc"
