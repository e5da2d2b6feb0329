#pragma once
// The program's pictures come in two sizes, name.png and name@2x.png of twice the
// pixels, and those with light surfaces of their own also as name_dark.png for the dark
// scheme. These load the one that suits the screens and the scheme, marked with its
// pixel ratio, so that it is drawn at the same size in the windows' own pixels and
// sharp on a dense screen.

#include <QImage>
#include <QPixmap>
#include <QString>

namespace movara {

// `path` (a resource such as ":/pictures/add.png"); its _dark twin in the dark scheme
// and its @2x twin on a screen denser than 1, where they exist.
QImage load_picture(const QString& path);
// The same for a given density and scheme.
QImage load_picture(const QString& path, qreal pixelRatio, bool dark);
QPixmap load_pixmap(const QString& path);

} // namespace movara
