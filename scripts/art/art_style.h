#pragma once
// The one look every picture shares: the palette, the font and a few drawing helpers.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace art {

// The program's palette: one calm blue accent on light greys, dark slate for text.
inline const QColor kAccent(40, 118, 212);
inline const QColor kAccentDark(26, 84, 160);
inline const QColor kAccentLight(214, 231, 250);
inline const QColor kLight(248, 248, 248);
inline const QColor kInk(40, 61, 81);
inline const QColor kWindow(238, 241, 244); // the main window's background
inline const QColor kBorder(184, 195, 205);
inline const QColor kMuted(160, 170, 180);

// The four frames of a picture button strip, left to right.
enum class State { Normal, Hover, Pressed, Disabled };

QColor mix(const QColor& a, const QColor& b, double t);

// The scale every picture is drawn at: 1, then 2 for screens of twice the density.
// Pictures are described in 1x pixels whatever the scale.
void set_scale(int scale);
int scale();

// Whether the pictures are drawn for the program's dark scheme; they are saved as
// name_dark.png then. Only pictures with light surfaces of their own have a dark twin.
void set_dark(bool dark);
bool dark();

// A transparent ARGB picture of w x h 1x pixels ready for antialiased painting, of
// scale() times as many device pixels.
QImage canvas(int w, int h);
void prepare(QPainter& p);

// DejaVu Sans at a pixel size; `condensed` picks the narrow cut for short labels.
QFont sans(double px, int weight = QFont::Normal, bool condensed = false);

// Draws `text` centred in `box`, shrinking the font until it fits the width.
void fitted_text(QPainter& p, const QRectF& box, const QString& text, QFont font,
                 double min_px = 6.0);

// A vertical two-stop gradient brush over `r`.
QBrush vgrad(const QRectF& r, const QColor& top, const QColor& bottom);

QPainterPath rounded(const QRectF& r, double radius);

// Writes a PNG and stops the program with a message when that fails. At scale 2 the
// name gets "@2x" before its extension, as Qt's loaders expect.
void save(const QImage& image, const QString& path);

// Four frames side by side, each drawn by `frame` into a rectangle at (0, 0).
QImage strip(int frame_w, int frame_h, const std::function<void(QPainter&, QRectF, State)>& frame);

// The shared look of a light picture button in each state: fill, border and the
// colour of what is drawn on it, and how far the content moves down when pressed.
struct ButtonLook {
    QBrush fill;
    QColor border;
    QColor ink;
    QColor glyph;
    double shift = 0;
};
// In the dark scheme: dark plates with light ink, the same accent.
ButtonLook light_button(const QRectF& r, State s);

// The ink of texts on the pictures' own surfaces, and the quieter ink of notes.
QColor ink();
QColor note_ink();

} // namespace art
