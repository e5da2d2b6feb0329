// The real desktop opener and the logind request, without reaching the desktop or
// the system: Qt's URL handlers catch what the opener hands to the desktop, and the
// power request is only built and read, never sent.

#include "platform/desktop_open.h"
#include "platform/logind_request.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

using namespace movara;

namespace {

// Takes every URL of the schemes it is registered for, in place of the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void take(const QUrl& url) { urls << url; }
};

} // namespace

// Exercises the opener through Qt's process-wide URL handlers: catcher_ is put in place before a
// test function runs and taken out after it, so an address handed over lands in catcher_.urls and
// can be compared. The power request tests need no handler, since they only read the message that
// was built.
class DesktopServicesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        for (const char* scheme : {"https", "http", "mailto", "file"}) {
            // The slot is given by name and looked up through the meta-object, so take has to stay
            // a slot of a Q_OBJECT class; a rename there would break this string without a compile
            // error.
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher_, "take");
        }
    }
    void cleanup() {
        for (const char* scheme : {"https", "http", "mailto", "file"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
        // catcher_ lives as long as the test object, so URLs left here would add to the next
        // test's counts.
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
        QCOMPARE(catcher_.urls[2].path(), QStringLiteral("/a page.html"));
        // path() above gives the decoded blank, while the encoded form shows it as %20, which is
        // what has to go out in a valid address.
        QCOMPARE(catcher_.urls[2].toEncoded(), QByteArray("https://movara.example/a%20page.html"));
    }

    void localPathsGoAsFileAddressesWhateverTheirCharacters() {
        SystemDesktopOpen open;
        // The characters #, % and ? have a meaning in a URL. Parsed as address text,
        // "/tmp/with?question" would split into the path "/tmp/with" and the query "question"; the
        // round trip through toLocalFile() shows that the whole path survived.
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

    void powerRequestsAskLogindInteractively_data() {
        // The enum travels as an int, so it needs no meta-type registration for the data table;
        // the test casts it back.
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("member");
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
        // The type is checked apart from the value because toBool() would also accept an int 1 or
        // the string "true", while logind's method takes a D-Bus boolean. True marks the request
        // as interactive, so the user may be asked to authorise it.
        QCOMPARE(m.arguments()[0].metaType(), QMetaType::fromType<bool>());
        QCOMPARE(m.arguments()[0].toBool(), true);
    }

private:
    UrlCatcher catcher_;
};

QTEST_MAIN(DesktopServicesTest)
#include "desktop_services_test.moc"
