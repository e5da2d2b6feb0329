// The desktop's recent files: each list the program writes is read back with GLib's own
// bookmark reader, the one GTK's recent manager and the file choosers use, so an entry
// "added" is one the desktop really lists. Every list lives in a folder of the test's.

#include "platform/recent_files.h"
#include "support/test_bus.h"
#include "support/test_env.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <glib.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace movara;

namespace {

// A list as GTK writes it (tests/support/fixtures): two files of other programs (one
// with a title, a group and the private flag), and the file "OURS" stands for, already
// opened once by a file manager.
QByteArray gtkList(const QString& ours) {
    QFile file(QString::fromStdString(
        (test::source_dir() / "tests/support/fixtures/gtk-recently-used.xbel").string()));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("the GTK list fixture is missing");
    }
    return file.readAll().replace("OURS", ours.toUtf8());
}

struct BookmarkFileFree {
    void operator()(GBookmarkFile* file) const { g_bookmark_file_free(file); }
};
using Bookmarks = std::unique_ptr<GBookmarkFile, BookmarkFileFree>;

// The list as GLib reads it; null (with the reason as a failure) when it does not.
Bookmarks readWithGlib(const QString& list) {
    Bookmarks file(g_bookmark_file_new());
    GError* error = nullptr;
    if (!g_bookmark_file_load_from_file(file.get(), QFile::encodeName(list).constData(), &error)) {
        qWarning("GLib cannot read %s: %s", qPrintable(list), error->message);
        g_error_free(error);
        return nullptr;
    }
    return file;
}

QString uriOf(const QString& path) {
    gchar* uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
    const QString text = QString::fromUtf8(uri);
    g_free(uri);
    return text;
}

struct AppInfo {
    QString exec;
    unsigned count = 0;
};

std::optional<AppInfo> appInfo(GBookmarkFile* file, const QString& uri, const char* app) {
    gchar* exec = nullptr;
    guint count = 0;
    if (!g_bookmark_file_get_application_info(file, uri.toUtf8().constData(), app, &exec, &count,
                                              nullptr, nullptr)) {
        return std::nullopt;
    }
    AppInfo info{QString::fromUtf8(exec), count};
    g_free(exec);
    return info;
}

QString mimeOf(GBookmarkFile* file, const QString& uri) {
    gchar* mime = g_bookmark_file_get_mime_type(file, uri.toUtf8().constData(), nullptr);
    const QString text = QString::fromUtf8(mime);
    g_free(mime);
    return text;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

bool keepsRecentFiles() {
    return true;
}

} // namespace

// The desktop portal's settings as GNOME's portal hands them out: GNOME's privacy
// switch, or no such key. Answers on a thread of its own, as a portal in another
// process would.
class PortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::atomic<int> remember{-1}; // -1: the key is not there; 0 off; 1 on

public slots:
    QDBusVariant Read(const QString& space, const QString& key) {
        const int value = remember.load();
        if (space != QLatin1String("org.gnome.desktop.privacy") ||
            key != QLatin1String("remember-recent-files") || value < 0) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        // The portal wraps the value in one more variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value == 1)));
    }
};

class RecentFilesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aConvertedFileIsListedAsGtkListsIt();
    void anExistingListKeepsEveryEntry();
    void aDamagedListIsLeftAlone_data();
    void aDamagedListIsLeftAlone();
    void nothingIsListedWhenNotWanted();
    void gnomesPrivacySwitchIsReadFromThePortal();
    void theDesktopsListFollowsXdgDataHome();
    void anotherWriterHoldingTheListIsWaitedFor();

private:
    RecentFiles recent(const QString& list) const {
        RecentFiles files(list);
        files.wanted = &keepsRecentFiles;
        return files;
    }
    // An output file of a conversion, with a name that needs escaping in a URI.
    QString output(const char* name = "holiday; été [1] #2_(new).mp4") {
        const QString path = dir_->filePath(QString::fromUtf8(name));
        write(path, "not really a film");
        return path;
    }

    std::unique_ptr<QTemporaryDir> dir_;
};

void RecentFilesTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void RecentFilesTest::aConvertedFileIsListedAsGtkListsIt() {
    // No list yet, and not even its folder.
    const QString list = dir_->filePath(QStringLiteral("share/recently-used.xbel"));
    const QString file = output();
    const RecentFiles files = recent(list);
    QCOMPARE(files.add(file), RecentOutcome::Added);

    Bookmarks read = readWithGlib(list);
    QVERIFY(read);
    const QString uri = uriOf(file);
    QCOMPARE(g_bookmark_file_get_size(read.get()), 1);
    QVERIFY(g_bookmark_file_has_item(read.get(), uri.toUtf8().constData()));
    QCOMPARE(mimeOf(read.get(), uri), QStringLiteral("video/mp4"));
    auto info = appInfo(read.get(), uri, "Movara");
    QVERIFY(info);
    // GLib gives the command with the file put in for %u.
    QCOMPARE(info->exec, QStringLiteral("movara ") + uri);
    QCOMPARE(info->count, 1u);
    GDateTime* added =
        g_bookmark_file_get_added_date_time(read.get(), uri.toUtf8().constData(), nullptr);
    QVERIFY(added != nullptr);
    QVERIFY(std::abs(g_date_time_to_unix(added) - QDateTime::currentSecsSinceEpoch()) < 60);
    g_date_time_unref(added);

    // The same file again (converted anew): one entry, counted twice.
    QCOMPARE(files.add(file), RecentOutcome::Added);
    read = readWithGlib(list);
    QVERIFY(read);
    QCOMPARE(g_bookmark_file_get_size(read.get()), 1);
    info = appInfo(read.get(), uri, "Movara");
    QVERIFY(info);
    QCOMPARE(info->count, 2u);

    // A second file joins the first; a sound file gets its own type.
    const QString song = output("song_(new).mp3");
    QCOMPARE(files.add(song), RecentOutcome::Added);
    read = readWithGlib(list);
    QVERIFY(read);
    QCOMPARE(g_bookmark_file_get_size(read.get()), 2);
    QCOMPARE(mimeOf(read.get(), uriOf(song)), QStringLiteral("audio/mpeg"));
}

void RecentFilesTest::anExistingListKeepsEveryEntry() {
    const QString list = dir_->filePath(QStringLiteral("recently-used.xbel"));
    const QString file = output();
    const QString other = output("other_(new).mkv");
    write(list, gtkList(uriOf(file)));
    QVERIFY(readWithGlib(list));
    QFile::setPermissions(list, QFile::ReadOwner | QFile::WriteOwner);

    const RecentFiles files = recent(list);
    QCOMPARE(files.add(file), RecentOutcome::Added);
    QCOMPARE(files.add(other), RecentOutcome::Added);

    Bookmarks read = readWithGlib(list);
    QVERIFY(read);
    QCOMPARE(g_bookmark_file_get_size(read.get()), 4);
    // The other programs' entries, as they were.
    const QString notes = QStringLiteral("file:///home/someone/notes.txt");
    gchar* title = g_bookmark_file_get_title(read.get(), "file:///home/someone/notes.txt", nullptr);
    QCOMPARE(QString::fromUtf8(title), QStringLiteral("Notes"));
    g_free(title);
    QVERIFY(g_bookmark_file_has_group(read.get(), "file:///home/someone/notes.txt", "Text Editors",
                                      nullptr));
    QVERIFY(g_bookmark_file_get_is_private(read.get(), "file:///home/someone/notes.txt", nullptr));
    QCOMPARE(appInfo(read.get(), notes, "gedit")->count, 3u);
    QVERIFY(!appInfo(read.get(), notes, "Movara"));
    const QString song = QStringLiteral("file:///home/someone/Music/song%20one.ogg");
    QCOMPARE(mimeOf(read.get(), song), QStringLiteral("audio/x-vorbis+ogg"));
    QCOMPARE(appInfo(read.get(), song, "Rhythmbox")->exec, QStringLiteral("rhythmbox ") + song);
    // The file the file manager had listed: its entry gains this program, keeps the
    // file manager's count and its first date.
    const QString uri = uriOf(file);
    QCOMPARE(appInfo(read.get(), uri, "Files")->count, 2u);
    QCOMPARE(appInfo(read.get(), uri, "Movara")->count, 1u);
    QCOMPARE(mimeOf(read.get(), uri), QStringLiteral("video/mp4"));
    GDateTime* added =
        g_bookmark_file_get_added_date_time(read.get(), uri.toUtf8().constData(), nullptr);
    QVERIFY(added != nullptr);
    QCOMPARE(g_date_time_to_unix(added), qint64(1796205600)); // 2026-12-02T10:00:00Z
    g_date_time_unref(added);
    GDateTime* modified =
        g_bookmark_file_get_modified_date_time(read.get(), uri.toUtf8().constData(), nullptr);
    QVERIFY(modified != nullptr);
    QVERIFY(g_date_time_to_unix(modified) > 1796205600);
    g_date_time_unref(modified);
    QCOMPARE(mimeOf(read.get(), uriOf(other)), QStringLiteral("video/x-matroska"));
    // A private list stays private.
    QCOMPARE(QFile::permissions(list) & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
}

void RecentFilesTest::aDamagedListIsLeftAlone_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::newRow("cut short") << gtkList(QStringLiteral("file:///a.mp4")).left(900);
    QTest::newRow("the old recent-files format")
        << QByteArray("<?xml version=\"1.0\"?>\n<RecentFiles><RecentItem><URI>file:///a</URI>"
                      "</RecentItem></RecentFiles>\n");
    QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("two roots") << QByteArray("<xbel version=\"1.0\"/><xbel version=\"1.0\"/>");
}

void RecentFilesTest::aDamagedListIsLeftAlone() {
    QFETCH(QByteArray, list);
    const QString path = dir_->filePath(QStringLiteral("recently-used.xbel"));
    write(path, list);
    QCOMPARE(recent(path).add(output()), RecentOutcome::Damaged);
    QCOMPARE(contents(path), list);
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void RecentFilesTest::nothingIsListedWhenNotWanted() {
    const QString list = dir_->filePath(QStringLiteral("recently-used.xbel"));
    QCOMPARE(recent(list).add(dir_->filePath(QStringLiteral("never_made.mp4"))),
             RecentOutcome::Declined);
    QVERIFY(!QFile::exists(list));

    // GTK's own switch, read from the user's GTK settings.
    struct Case {
        const char* settings;
        bool keeps;
    };
    const Case cases[] = {
        {"[Settings]\ngtk-theme-name=Adwaita\n", true},
        {"[Settings]\ngtk-recent-files-enabled=false\n", false},
        {"[Settings]\ngtk-recent-files-enabled=0\n", false},
        {"[Settings]\ngtk-recent-files-max-age=0\n", false},
        {"[Settings]\ngtk-recent-files-max-age=30\ngtk-recent-files-enabled=true\n", true},
    };
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir_->filePath(QStringLiteral("config")).toUtf8());
    QVERIFY2(RecentFiles::gtk_keeps_recent_files(), "on when GTK has no settings");
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("config/gtk-3.0"))));
    for (const Case& c : cases) {
        write(dir_->filePath(QStringLiteral("config/gtk-3.0/settings.ini")), c.settings);
        QVERIFY2(RecentFiles::gtk_keeps_recent_files() == c.keeps, c.settings);
        RecentFiles files(list);
        files.wanted = &RecentFiles::gtk_keeps_recent_files;
        QCOMPARE(files.add(output()) == RecentOutcome::Added, c.keeps);
        QCOMPARE(QFile::exists(list), c.keeps);
        QFile::remove(list);
    }
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

void RecentFilesTest::gnomesPrivacySwitchIsReadFromThePortal() {
    test::TestBus bus;
    QVERIFY2(!bus.address().isEmpty(), "dbus-daemon did not start");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    QDBusConnection serving =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
    QVERIFY(client.isConnected() && serving.isConnected());
    QVERIFY2(!RecentFiles::portal_keeps_recent_files(client), "no portal yet");

    QThread thread;
    PortalSettings portal;
    portal.moveToThread(&thread);
    thread.start();
    QVERIFY(serving.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(serving.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    struct Case {
        int remember;
        std::optional<bool> keeps;
    };
    const Case cases[] = {{-1, std::nullopt}, {0, false}, {1, true}};
    for (const Case& c : cases) {
        portal.remember = c.remember;
        QCOMPARE(RecentFiles::portal_keeps_recent_files(client), c.keeps);
    }
    serving.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    thread.quit();
    thread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
}

void RecentFilesTest::theDesktopsListFollowsXdgDataHome() {
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/data");
    QCOMPARE(RecentFiles::desktop_list(), QStringLiteral("/srv/data/recently-used.xbel"));
    // A relative value is to be ignored, as the base directory rules say.
    qputenv("XDG_DATA_HOME", "relative/share");
    QCOMPARE(RecentFiles::desktop_list(), QDir::homePath() + "/.local/share/recently-used.xbel");
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(RecentFiles::desktop_list(), QDir::homePath() + "/.local/share/recently-used.xbel");
    qputenv("XDG_DATA_HOME", old);
}

void RecentFilesTest::anotherWriterHoldingTheListIsWaitedFor() {
    const QString list = dir_->filePath(QStringLiteral("recently-used.xbel"));
    const int folder = ::open(QFile::encodeName(dir_->path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(folder >= 0);
    QCOMPARE(::flock(folder, LOCK_EX), 0);
    // Held throughout: the add gives up and writes nothing.
    QCOMPARE(recent(list).add(output()), RecentOutcome::Failed);
    QVERIFY(!QFile::exists(list));
    ::close(folder);
    QCOMPARE(recent(list).add(output()), RecentOutcome::Added);
}

QTEST_MAIN(RecentFilesTest)
#include "recent_files_test.moc"
