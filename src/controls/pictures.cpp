#include "controls/pictures.h"

#include "controls/look_apply.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace movara {

namespace {

QString with_suffix(const QString& path, const QString& suffix) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    QString twin = path;
    // Goes before the last dot, or at the end of a path without one.
    twin.insert(dot < 0 ? twin.size() : dot, suffix);
    return twin;
}

} // namespace

QImage load_picture(const QString& path, qreal pixelRatio, bool dark) {
    QString base = path;
    if (dark && QFileInfo::exists(with_suffix(path, QStringLiteral("_dark")))) {
        base = with_suffix(path, QStringLiteral("_dark"));
    }
    if (pixelRatio > 1.0) {
        QImage image(with_suffix(base, QStringLiteral("@2x")));
        if (!image.isNull()) {
            // Describes the file, not the screen: it is 2 on a 1.5 screen too.
            image.setDevicePixelRatio(2.0);
            return image;
        }
    }
    return QImage(base);
}

QImage load_picture(const QString& path) {
    return load_picture(path, qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0,
                        current_look().dark);
}

QPixmap load_pixmap(const QString& path) {
    return QPixmap::fromImage(load_picture(path));
}

} // namespace movara
