#pragma once
// The writers of the generator, one per family of pictures. Each takes the folder that
// receives its files (data/pictures, or data for the chime).

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace art {

void write_brand(const QString& dir);         // splash, app icon, start panel, tray icons
void write_profile_bar(const QString& dir);   // profile_bak strip, category and menu icons
void write_field_arrows(const QString& dir);  // the combo boxes' drop-down arrows
void write_icons(const QString& dir);         // the desktop icon: 16 to 256 px and SVG
void write_buttons(const QString& dir);       // the four-frame button strips
void write_start_panel(const QString& dir);   // the empty job list's panel
void write_profile_icons(const QString& dir); // profiles/ICON*.png
void write_chime(const QString& path);        // Complete.wav

// The program's mark: a rounded blue square with film edges and a play sign, in `r`.
// Small sizes leave the film edges out; they would only blur.
void logo_mark(QPainter& p, const QRectF& r, bool film_edges);

// A play triangle with softened corners, placed on its visual centre in `r`.
void play_sign(QPainter& p, const QRectF& r, const QColor& color);

} // namespace art
