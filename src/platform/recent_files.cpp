/*
 * Adds one file to an XBEL list of recently used files by copying the list from an XML reader to
 * an XML writer in memory and then replacing the file on disk. RecentFiles::add drives this: it
 * checks the file and the user's setting, takes the folder lock, reads the text and gives it to a
 * ListEditor, and writes only if the edit succeeded. The lock spans both the read and the
 * replacement, so two programs that take it cannot overwrite each other's additions. The user's
 * setting comes from the desktop portal, or from GTK's settings files when the portal gives no
 * usable answer.
 */
#include "platform/recent_files.h"

#include "base/app_paths.h"
#include "base/file_text.h"
#include "platform/desktop_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSettings>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movara {

namespace {

// Bookmark elements are matched by this URI and not by prefix, so a list that binds another prefix
// to it is still understood.
const QString kBookmarkNs =
    QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
// Only metadata with this owner is searched for applications; metadata of other owners is copied
// through untouched.
const QString kOwner = QStringLiteral("http://freedesktop.org");
// A list larger than this is not one we read whole; it is left alone.
constexpr std::size_t kMaxListBytes = 64u << 20;
// How long an add waits for another Movara to finish with the list.
constexpr auto kLockWait = std::chrono::seconds(2);

// Holds an exclusive flock on the list's folder while it lives. The list itself is
// replaced by a rename, so a lock on it would be on a file that is about to go.
class FolderLock {
public:
    // Tries without blocking every 20 ms until the deadline, because a blocking flock has no time
    // limit of its own. O_CLOEXEC keeps a program started meanwhile from inheriting the
    // descriptor, which would keep the lock alive after this object has closed its own.
    explicit FolderLock(const QString& folder) {
        fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            return;
        }
        const auto until = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // EWOULDBLOCK means another holder and EINTR an interrupted call; both go on to the
            // deadline check and another try.
            if (errno != EWOULDBLOCK && errno != EINTR) {
                // A file system without locks (some network homes): GTK writes the
                // list unlocked too.
                held_ = true;
                return;
            }
            if (std::chrono::steady_clock::now() >= until) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        held_ = true;
    }
    ~FolderLock() {
        if (fd_ >= 0) {
            ::close(fd_); // releases the lock
        }
    }
    // A copy would close the same descriptor a second time, and the first close would already drop
    // the lock.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }

private:
    // The two fields are separate because held_ can be true without a lock, on a file system that
    // has none. The destructor therefore goes by fd_, and callers go by held().
    int fd_ = -1;
    bool held_ = false;
};

// The form GLib stores a command in: quoted for the shell.
QString shell_quoted(const QString& command) {
    // Nothing can be escaped inside single quotes, so each quote in the command closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    QString quoted = command;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The file's URI as GLib writes it (g_filename_to_uri), so that GTK, which compares
// URIs as strings, finds the entry again for the same file.
QString file_uri(const QString& path) {
    static const char kKept[] = "!$&'()*+,-./:=@_~";
    QByteArray uri = "file://";
    for (const char c : QFile::encodeName(path)) {
        // Where char is signed, a byte above 127 would be negative and give a wrong index into
        // kHex below.
        const auto byte = static_cast<unsigned char>(c);
        // The test for zero is needed because strchr also finds the terminating null of kKept.
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || (byte != 0 && std::strchr(kKept, c) != nullptr)) {
            uri += c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            uri += '%';
            // High half first, then the low half: a space is 0x20, giving '2' and '0'.
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return QString::fromLatin1(uri);
}

bool names_file(const QString& href, const QString& file) {
    // Compares decoded paths rather than URI text, so an entry that another program escaped
    // differently still matches: "%7E" and "~" name the same file. `file` must already be absolute
    // and cleaned, as add() makes it.
    const QUrl url(href, QUrl::TolerantMode);
    return url.isLocalFile() && QDir::cleanPath(url.toLocalFile()) == file;
}

// Writes the list with `file` added or renewed, copying everything else as read.
class ListEditor {
public:
    // The time is taken once here, so all the stamps written in one edit agree.
    ListEditor(const QString& file, const QString& appName, const QString& appExec)
        : file_(file), appName_(appName), appExec_(appExec),
          now_(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)) {}

    // False when `list` is not an XBEL list.
    bool edit(const QByteArray& list, QByteArray& out) {
        QXmlStreamWriter w(&out);
        // An empty or blank list becomes a new document holding just this bookmark. The newline
        // after the root's start tag puts the bookmark on its own line.
        if (list.trimmed().isEmpty()) {
            w.writeStartDocument();
            w.writeStartElement(QStringLiteral("xbel"));
            w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
            w.writeNamespace(kBookmarkNs, QStringLiteral("bookmark"));
            w.writeNamespace(kMimeNs, QStringLiteral("mime"));
            w.writeCharacters(QStringLiteral("\n"));
            writeBookmark(w);
            w.writeEndElement();
            w.writeEndDocument();
            return true;
        }
        QXmlStreamReader r(list);
        // Number of open elements, counting the current one: xbel is 1, bookmark 2, info 3,
        // metadata 4, applications 5 and application 6. The helpers rely on these numbers, so the
        // count goes up before a start element is handled and down only after an end element is.
        int depth = 0;
        bool found = false;
        while (!r.atEnd()) {
            const QXmlStreamReader::TokenType token = r.readNext();
            // A syntax error ends the copy, and hasError() below turns it into false. `out` then
            // holds a partial list that the caller must discard.
            if (token == QXmlStreamReader::Invalid) {
                break;
            }
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                // The root must be a plain xbel element without a namespace; other well-formed XML
                // is refused rather than rewritten.
                if (depth == 1 &&
                    (r.name() != QLatin1String("xbel") || !r.namespaceUri().isEmpty())) {
                    return false;
                }
                // Only bookmarks directly under the root are considered. If the file is listed
                // more than once, each such entry is renewed.
                if (depth == 2 && r.name() == QLatin1String("bookmark") &&
                    names_file(r.attributes().value(QLatin1String("href")).toString(), file_)) {
                    found = true;
                    ours_ = true;
                    // Cleared for each matching bookmark, so that parts seen in an earlier
                    // duplicate do not count for this one.
                    sawInfo_ = sawMeta_ = sawApps_ = wroteApp_ = false;
                    copyStart(
                        r, w,
                        {{QStringLiteral("modified"), now_}, {QStringLiteral("visited"), now_}});
                    // copyStart has already written this start element; falling through to
                    // writeCurrentToken would write it twice.
                    continue;
                }
                if (ours_ && startInOurs(r, w, depth)) {
                    continue;
                }
            } else if (token == QXmlStreamReader::EndElement) {
                // Runs before the end tag is written below, so that added parts land inside the
                // element being closed.
                if (ours_) {
                    endInOurs(w, depth);
                }
                // The root is closing and no entry matched, so the new bookmark becomes its last
                // child.
                if (depth == 1 && !found) {
                    writeBookmark(w);
                }
                --depth;
            }
            // All tokens not handled above, including elements unknown to this code, are passed on
            // here.
            w.writeCurrentToken(r);
        }
        // The loop also stops at an error such as a list cut off in the middle, so reaching its
        // end is not enough for success.
        return !r.hasError();
    }

private:
    using Replaced = QList<QPair<QString, QString>>;

    // Copies the start element with `replaced` attributes given new values (and added
    // when missing).
    static void copyStart(const QXmlStreamReader& r, QXmlStreamWriter& w,
                          const Replaced& replaced) {
        // Namespaces and attributes must follow at once, as the writer accepts them only while the
        // start tag is open.
        w.writeStartElement(r.namespaceUri().toString(), r.name().toString());
        for (const QXmlStreamNamespaceDeclaration& d : r.namespaceDeclarations()) {
            w.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
        }
        // Shrinks as attributes are found; what is left was missing and is added at the end. A
        // bookmark with href and modified keeps its href, gets the new modified in place, and then
        // gains visited. No name is written twice, which would make the XML malformed.
        Replaced left = replaced;
        for (const QXmlStreamAttribute& a : r.attributes()) {
            // An attribute in a namespace is another attribute even if its local name is the same,
            // so it is copied as it is.
            const auto it = std::find_if(left.begin(), left.end(), [&a](const auto& pair) {
                return a.namespaceUri().isEmpty() && a.name() == pair.first;
            });
            if (it != left.end()) {
                w.writeAttribute(it->first, it->second);
                left.erase(it);
            } else {
                w.writeAttribute(a);
            }
        }
        for (const auto& [name, value] : left) {
            w.writeAttribute(name, value);
        }
    }

    // Inside the listed bookmark: notes which of its parts it has and renews this
    // program's application. True when the element has been written.
    bool startInOurs(const QXmlStreamReader& r, QXmlStreamWriter& w, int depth) {
        // Each level counts only when its parent was recognised, so applications under another
        // owner's metadata are ignored. For the containers this only sets flags and returns false,
        // which leaves the caller to copy the start tag.
        const QStringView name = r.name();
        const QXmlStreamAttributes attributes = r.attributes();
        if (depth == 3 && name == QLatin1String("info")) {
            inInfo_ = sawInfo_ = true;
        } else if (depth == 4 && inInfo_ && name == QLatin1String("metadata") &&
                   attributes.value(QLatin1String("owner")) == kOwner) {
            inMeta_ = sawMeta_ = true;
        } else if (depth == 5 && inMeta_ && r.namespaceUri() == kBookmarkNs &&
                   name == QLatin1String("applications")) {
            inApps_ = sawApps_ = true;
        } else if (depth == 6 && inApps_ && r.namespaceUri() == kBookmarkNs &&
                   name == QLatin1String("application") &&
                   attributes.value(QLatin1String("name")) == appName_) {
            // A missing or unreadable count converts to 0 and a negative one is raised to 0, so
            // "4" becomes 5 while "-3" or no count becomes 1.
            const int count = attributes.value(QLatin1String("count")).toInt();
            copyStart(r, w,
                      {{QStringLiteral("exec"), shell_quoted(appExec_)},
                       {QStringLiteral("modified"), now_},
                       {QStringLiteral("count"), QString::number(std::max(count, 0) + 1)}});
            // Keeps endInOurs from adding a second application element for this program.
            wroteApp_ = true;
            return true;
        }
        return false;
    }

    // The end of a part of the listed bookmark: what it lacked of ours goes in first.
    void endInOurs(QXmlStreamWriter& w, int depth) {
        // Parts close from the inside out, and each writer also writes everything below its level,
        // so a gap is filled once. With an info but no metadata, the closing info gets a metadata
        // that already contains the applications and this program. The whitespace written
        // afterwards puts the closing tag on its own line.
        if (depth == 5 && inApps_) {
            if (!wroteApp_) {
                writeApplication(w, QStringLiteral("\n          "));
                w.writeCharacters(QStringLiteral("\n        "));
            }
            inApps_ = false;
        } else if (depth == 4 && inMeta_) {
            // Existing metadata gains only the applications; its MIME type is not added or
            // renewed.
            if (!sawApps_) {
                writeApplications(w, QStringLiteral("\n        "));
                w.writeCharacters(QStringLiteral("\n      "));
            }
            inMeta_ = false;
        } else if (depth == 3 && inInfo_) {
            if (!sawMeta_) {
                writeMetadata(w, QStringLiteral("\n      "));
                w.writeCharacters(QStringLiteral("\n    "));
            }
            inInfo_ = false;
        } else if (depth == 2) {
            if (!sawInfo_) {
                writeInfo(w, QStringLiteral("\n    "));
                w.writeCharacters(QStringLiteral("\n  "));
            }
            // From here on, bookmarks are copied unchanged until another one names the file.
            ours_ = false;
        }
    }

    // On a line of its own, the last in the list.
    void writeBookmark(QXmlStreamWriter& w) const {
        // No newline goes first: the text before the bookmark is expected to have ended its line,
        // as edit() does for a new list.
        w.writeCharacters(QStringLiteral("  "));
        w.writeStartElement(QStringLiteral("bookmark"));
        w.writeAttribute(QStringLiteral("href"), file_uri(file_));
        w.writeAttribute(QStringLiteral("added"), now_);
        w.writeAttribute(QStringLiteral("modified"), now_);
        w.writeAttribute(QStringLiteral("visited"), now_);
        writeInfo(w, QStringLiteral("\n    "));
        w.writeCharacters(QStringLiteral("\n  "));
        w.writeEndElement();
        w.writeCharacters(QStringLiteral("\n"));
    }

    // `indent` starts with a newline, and each nested writer adds two spaces to it. Starting from
    // 4 spaces here, metadata gets 6, applications 8 and application 10, the same widths endInOurs
    // uses when it fills a gap.
    void writeInfo(QXmlStreamWriter& w, const QString& indent) const {
        w.writeCharacters(indent);
        w.writeStartElement(QStringLiteral("info"));
        writeMetadata(w, indent + QStringLiteral("  "));
        w.writeCharacters(indent);
        w.writeEndElement();
    }

    void writeMetadata(QXmlStreamWriter& w, const QString& indent) const {
        w.writeCharacters(indent);
        w.writeStartElement(QStringLiteral("metadata"));
        w.writeAttribute(QStringLiteral("owner"), kOwner);
        w.writeCharacters(indent + QStringLiteral("  "));
        // The writer leaves this tag open until the next write, so the attribute below still
        // belongs to it.
        w.writeEmptyElement(kMimeNs, QStringLiteral("mime-type"));
        // Goes by the file name alone and does not read the contents; an unknown extension gives
        // application/octet-stream.
        w.writeAttribute(
            QStringLiteral("type"),
            QMimeDatabase().mimeTypeForFile(file_, QMimeDatabase::MatchExtension).name());
        writeApplications(w, indent + QStringLiteral("  "));
        w.writeCharacters(indent);
        w.writeEndElement();
    }

    void writeApplications(QXmlStreamWriter& w, const QString& indent) const {
        w.writeCharacters(indent);
        w.writeStartElement(kBookmarkNs, QStringLiteral("applications"));
        writeApplication(w, indent + QStringLiteral("  "));
        w.writeCharacters(indent);
        w.writeEndElement();
    }

    void writeApplication(QXmlStreamWriter& w, const QString& indent) const {
        w.writeCharacters(indent);
        w.writeEmptyElement(kBookmarkNs, QStringLiteral("application"));
        w.writeAttribute(QStringLiteral("name"), appName_);
        w.writeAttribute(QStringLiteral("exec"), shell_quoted(appExec_));
        w.writeAttribute(QStringLiteral("modified"), now_);
        // The first registration counts as one use; startInOurs raises it on later ones.
        w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    }

    const QString file_;
    const QString appName_;
    const QString appExec_;
    const QString now_;
    // True from the start tag of a matching bookmark to its end tag.
    bool ours_ = false;
    // The in flags say which part the reader is inside now; the saw flags below say what the
    // bookmark has had so far, and stay set after that part closes.
    bool inInfo_ = false, inMeta_ = false, inApps_ = false;
    bool sawInfo_ = false, sawMeta_ = false, sawApps_ = false, wroteApp_ = false;
};

} // namespace

QString RecentFiles::desktop_list() {
    QString data = QString::fromStdString(env_or("XDG_DATA_HOME", ""));
    // This is also the case for the empty default, so an unset variable leads to the home folder.
    if (!QDir::isAbsolutePath(data)) {
        data = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return QDir(data).filePath(QStringLiteral("recently-used.xbel"));
}

RecentFiles::RecentFiles(QString list, QString appName, QString appExec)
    : list_(std::move(list)), appName_(std::move(appName)), appExec_(std::move(appExec)) {}

std::optional<bool> RecentFiles::portal_keeps_recent_files(const QDBusConnection& bus) {
    // A portal that is there answers in a moment; this is asked once per converted file.
    constexpr int kPortalWaitMs = 300;
    // An empty result means "no answer" and sends the caller to GTK's settings; false means the
    // user has switched recent files off.
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.privacy") << QStringLiteral("remember-recent-files");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalWaitMs);
    // A timeout or an error from the portal arrives as a message of another type.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    // Read answers a variant holding the variant with the value; unwrap every layer.
    QVariant value = reply.arguments().constFirst();
    while (value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    if (value.userType() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

bool RecentFiles::desktop_keeps_recent_files() {
    if (session_bus_configured()) {
        // Tests whether there is an answer, not what it is: a portal that says false must not fall
        // through to GTK's settings.
        if (const auto portal = portal_keeps_recent_files(QDBusConnection::sessionBus())) {
            return *portal;
        }
    }
    return gtk_keeps_recent_files();
}

bool RecentFiles::gtk_keeps_recent_files() {
    const QString config = QString::fromStdString(
        with_slash(env_or("XDG_CONFIG_HOME", env_or("HOME", "/") + "/.config")));
    // The first settings.ini that exists decides alone. A gtk-3.0 file without these keys still
    // keeps gtk-4.0 from being read.
    for (const char* version : {"gtk-3.0", "gtk-4.0"}) {
        const QString path = config + QLatin1String(version) + QStringLiteral("/settings.ini");
        if (!QFileInfo::exists(path)) {
            continue;
        }
        const QSettings ini(path, QSettings::IniFormat);
        const QString enabled =
            ini.value(QStringLiteral("Settings/gtk-recent-files-enabled")).toString().toLower();
        const QVariant age = ini.value(QStringLiteral("Settings/gtk-recent-files-max-age"));
        // A missing key leaves recent files on. They are off for "false" in any letter case, for
        // "0", or for a maximum age of exactly 0; an age of 30 or -1 leaves them on.
        return enabled != QLatin1String("false") && enabled != QLatin1String("0") &&
               !(age.isValid() && age.toString().trimmed() == QLatin1String("0"));
    }
    return true;
}

RecentOutcome RecentFiles::add(const QString& file) const {
    // The form names_file compares with. Symbolic links are not resolved, so a link is listed
    // under its own path.
    const QString absolute = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    // The file is checked first because the default wanted() may wait for the portal.
    if (!QFileInfo(absolute).isFile() || !wanted()) {
        return RecentOutcome::Declined;
    }
    const QString folder = QFileInfo(list_).absolutePath();
    // The folder has to exist before FolderLock can open it.
    if (!QDir().mkpath(folder)) {
        return RecentOutcome::Failed;
    }
    // Must come before the read and live until after replace_file; otherwise an entry added by
    // another holder in between would be lost.
    const FolderLock lock(folder);
    if (!lock.held()) {
        return RecentOutcome::Failed;
    }
    const std::string path = QFile::encodeName(list_).toStdString();
    std::string text;
    // The extra byte tells a list of exactly the limit from a larger one: 67108864 bytes are
    // accepted, 67108865 are not.
    const ReadStatus read = read_file_text(path, text, kMaxListBytes + 1);
    if (read == ReadStatus::Failed) {
        return RecentOutcome::Failed;
    }
    // Editing a list read only in part would drop its remaining entries.
    if (text.size() > kMaxListBytes) {
        return RecentOutcome::Damaged;
    }
    QByteArray out;
    ListEditor editor(absolute, appName_, appExec_);
    if (!editor.edit(QByteArray::fromStdString(text), out)) {
        return RecentOutcome::Damaged;
    }
    // Reached only with a complete new list in `out`.
    return replace_file(path, out.toStdString()) ? RecentOutcome::Added : RecentOutcome::Failed;
}

} // namespace movara
