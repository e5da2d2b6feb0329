#pragma once
// The desktop's list of recently used files, $XDG_DATA_HOME/recently-used.xbel, which
// GTK's and GNOME's file choosers, Files' "Recent" and the docks read. A file is added
// the way GTK adds one: an XBEL bookmark with its MIME type and this program under
// bookmark:applications, or, for a file already listed, its times renewed and this
// program's count raised. Every other entry and every part of the file this program
// does not know is written back as it was read.
//
// The list is read and replaced as one piece (file_text's replace_file), with the
// folder locked against another Movara doing the same; a file that does not read as an
// XBEL list is never replaced. Plain QtCore, no widgets; GUI thread or any one thread.

#include <QString>

#include <optional>

class QDBusConnection;

namespace movara {

enum class RecentOutcome {
    Added,    // listed (or, listed before, renewed)
    Declined, // the user keeps no recent files (GTK's setting), or the file is gone
    Damaged,  // the list is there but is no XBEL list: left as it was
    Failed,   // the list could not be read, locked or written
};

class RecentFiles {
public:
    // The list the desktop reads: $XDG_DATA_HOME (when absolute, else ~/.local/share)
    // and "recently-used.xbel".
    static QString desktop_list();

    // `list` is the list file; `appName` and `appExec` are what the entries name this
    // program by (the desktop entry's name and command, "%u" for the file).
    explicit RecentFiles(QString list = desktop_list(), QString appName = QStringLiteral("Movara"),
                         QString appExec = QStringLiteral("movara %u"));

    // Lists `file` (an absolute path; a relative one is taken from the current folder).
    RecentOutcome add(const QString& file) const;

    // Whether the user lets programs keep recent files: GNOME's switch as the desktop
    // portal gives it when a portal answers, else GTK's settings. On by default. Tests
    // replace it.
    bool (*wanted)() = &desktop_keeps_recent_files;
    static bool desktop_keeps_recent_files();
    // GNOME's switch (org.gnome.desktop.privacy remember-recent-files) as the portal on
    // `bus` gives it; none when no portal answers it at once.
    static std::optional<bool> portal_keeps_recent_files(const QDBusConnection& bus);
    // GTK's gtk-recent-files-enabled and gtk-recent-files-max-age in
    // $XDG_CONFIG_HOME/gtk-3.0/settings.ini (gtk-4.0 when 3 has none).
    static bool gtk_keeps_recent_files();

private:
    QString list_;
    QString appName_;
    QString appExec_;
};

} // namespace movara
