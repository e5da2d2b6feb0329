#include "platform/desktop_open.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace movara {

bool SystemDesktopOpen::open_url(const std::string& url) {
    // Tolerant mode keeps an address typed into Setup.ini with a stray space usable.
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}

bool SystemDesktopOpen::open_local(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

DesktopOpen& system_desktop_open() {
    static SystemDesktopOpen opener;
    return opener;
}

} // namespace movara
