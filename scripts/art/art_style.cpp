/*
 * Holds the scale and the dark flag that the drawing code shares, and turns them into canvases,
 * colours and file names. A picture starts in canvas(), is painted in 1x coordinates after
 * prepare(), and ends in save(), which derives the file name from the same two settings. Both
 * settings are therefore set before a picture is begun and left alone until it is saved; otherwise
 * its pixels and its name disagree.
 */
#include "art_style.h"

#include <QFontMetricsF>
#include <QLinearGradient>

#include <cstdio>
#include <cstdlib>

namespace art {

QColor mix(const QColor& a, const QColor& b, double t) {
    // Adding 0.5 before the cast rounds to the nearest step, as channels are not negative for t
    // from 0 to 1: 0 and 255 at t = 0.5 give 128.
    auto m = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()),
                  m(a.alpha(), b.alpha()));
}

namespace {
int g_scale = 1;
bool g_dark = false;
} // namespace

void set_dark(bool dark) {
    g_dark = dark;
}

bool dark() {
    return g_dark;
}

QColor ink() {
    return g_dark ? QColor(0xe3, 0xe8, 0xee) : kInk;
}

QColor note_ink() {
    return g_dark ? QColor(0xa9, 0xb6, 0xc3) : QColor(93, 111, 128);
}

void set_scale(int scale) {
    g_scale = scale;
}

int scale() {
    return g_scale;
}

QImage canvas(int w, int h) {
    QImage image(w * g_scale, h * g_scale, QImage::Format_ARGB32_Premultiplied);
    // Makes painters work in 1x units: canvas(22, 22) at scale 2 has 44 x 44 pixels but is still
    // drawn on as 22 x 22.
    image.setDevicePixelRatio(g_scale);
    // A new QImage's pixels are uninitialised, so they must be cleared before painting.
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QFont sans(double px, int weight, bool condensed) {
    QFont f(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    f.setPixelSize(static_cast<int>(px + 0.5));
    f.setWeight(static_cast<QFont::Weight>(weight));
    // Labels are crisp at icon sizes only when glyphs snap to the pixel grid vertically.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

// The font needs a pixel size, as sans() gives it, because pixelSize() is -1 for a font set in
// points. Sizes above min_px are measured one pixel apart; min_px itself is used unmeasured, so
// very long text can still be wider than the box. From 12 with a minimum of 6, the sizes 12 to 7
// are tried, then 6 is taken.
void fitted_text(QPainter& p, const QRectF& box, const QString& text, QFont font, double min_px) {
    double px = font.pixelSize();
    while (px > min_px) {
        font.setPixelSize(static_cast<int>(px));
        if (QFontMetricsF(font).horizontalAdvance(text) <= box.width()) {
            break;
        }
        px -= 1;
    }
    font.setPixelSize(static_cast<int>(px));
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, text);
}

// The gradient is fixed to the coordinates of `r`, so the brush suits shapes painted in that same
// place.
QBrush vgrad(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return QBrush(g);
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

void save(const QImage& image, const QString& name) {
    QString path = name;
    if (g_dark) {
        path.insert(path.lastIndexOf('.'), QStringLiteral("_dark"));
    }
    if (g_scale != 1) {
        path.insert(path.lastIndexOf('.'), QStringLiteral("@%1x").arg(g_scale));
    }
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "make_art: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QImage strip(int frame_w, int frame_h, const std::function<void(QPainter&, QRectF, State)>& frame) {
    QImage image = canvas(frame_w * 4, frame_h);
    QPainter p(&image);
    prepare(p);
    const State states[] = {State::Normal, State::Hover, State::Pressed, State::Disabled};
    for (int i = 0; i < 4; ++i) {
        // Saving and restoring around each frame undoes its shift, clip and pens. Without it the
        // shifts would add up, and one state's settings would leak into the next.
        p.save();
        p.translate(i * frame_w, 0);
        p.setClipRect(0, 0, frame_w, frame_h);
        frame(p, QRectF(0, 0, frame_w, frame_h), states[i]);
        p.restore();
    }
    return image;
}

ButtonLook light_button(const QRectF& r, State s) {
    if (g_dark) {
        const QColor light_ink(0xe3, 0xe8, 0xee);
        const QColor glyph(0x5c, 0xa0, 0xf0);
        switch (s) {
        case State::Normal:
            return {vgrad(r, QColor(0x3b, 0x46, 0x52), QColor(0x2c, 0x34, 0x3d)),
                    QColor(0x50, 0x5d, 0x6a), light_ink, glyph, 0};
        case State::Hover:
            return {vgrad(r, QColor(0x3a, 0x50, 0x6a), QColor(0x2c, 0x3f, 0x56)), kAccent,
                    light_ink, glyph, 0};
        case State::Pressed:
            return {vgrad(r, QColor(0x22, 0x30, 0x40), QColor(0x2a, 0x3a, 0x4c)), kAccent,
                    light_ink, glyph, 1};
        case State::Disabled:
            return {QBrush(QColor(0x29, 0x30, 0x38)), QColor(0x3a, 0x44, 0x4f),
                    QColor(0x8a, 0x96, 0xa3), QColor(0x5f, 0x6b, 0x78), 0};
        }
    }
    switch (s) {
    case State::Normal:
        return {vgrad(r, QColor(255, 255, 255), QColor(227, 232, 237)), QColor(179, 191, 202), kInk,
                kAccent, 0};
    case State::Hover:
        return {vgrad(r, QColor(240, 247, 255), QColor(212, 229, 249)), kAccent, kInk, kAccent, 0};
    case State::Pressed:
        return {vgrad(r, QColor(196, 217, 242), QColor(221, 234, 250)), kAccentDark, kInk,
                kAccentDark, 1};
    case State::Disabled:
        return {QBrush(QColor(241, 243, 245)), QColor(211, 218, 224), QColor(163, 175, 186),
                QColor(180, 190, 200), 0};
    }
    // Reached only by a value outside the four states, since each case returns in both schemes.
    return {};
}

} // namespace art
