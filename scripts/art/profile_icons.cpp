// The 32 x 32 icons of the catalogue's profiles: a small picture of the device or the
// file above a coloured band carrying a short label. Audio formats are green, video
// formats blue, HD formats indigo with a gold tag, web formats red, devices slate.

#include "art_parts.h"
#include "art_style.h"

#include <QDir>
#include <QPainterPath>
#include <QPen>

#include <cstring>

namespace art {

namespace {

// One value picks two things: the drawing, in icon(), and the band colour, in band_colour().
// Neither switch makes a new value fail to compile. Without a case in icon() it would give a band
// with no picture above it, and without one in band_colour() it would get the device slate.
enum class Shape {
    AudioFile,
    VideoFile,
    HdFile,
    WebFile,
    Phone,
    KeyPhone,
    Touch,
    Player,
    SlimPlayer,
    Tablet,
    WideTablet,
    Pda,
    Handheld,
    Gamepad,
    Tv,
    Browser
};

// One row makes one picture. `name` is the file name without its ending, so two rows with the same
// name would aim at the same file, while labels may repeat, as NANO does. Browser ignores `body`
// just as the file shapes do.
struct Icon {
    const char* name;
    Shape shape;
    const char* label;
    QColor body; // device colour; unused by the file shapes
};

// The drawing helpers treat a body with a lightness above 150 as pale and give it darker details.
// By Qt's measure, the middle of the largest and smallest channel, graphite comes to about 64,
// silver to about 212 and the white body to about 240, so only the first counts as dark.
const QColor kGraphite(58, 62, 70);
const QColor kSilver(206, 212, 219);
const QColor kWhiteBody(236, 239, 243);

// An empty {} leaves the colour invalid, which is harmless only while the row's shape never passes
// `body` on. A row moved from a file shape to a device shape needs a real colour here.
const Icon kIcons[] = {
    {"ICON3GP", Shape::VideoFile, "3GP", {}},
    {"ICON3GP2", Shape::VideoFile, "3G2", {}},
    {"ICONAAC", Shape::AudioFile, "AAC", {}},
    {"ICONAC3", Shape::AudioFile, "AC3", {}},
    {"ICONAIFF", Shape::AudioFile, "AIFF", {}},
    {"ICONANDROIDPHONE", Shape::Phone, "ANDR", QColor(70, 78, 60)},
    {"ICONAPPLETV", Shape::Tv, "TV", kGraphite},
    {"ICONARCHOS", Shape::WideTablet, "ARCHOS", kGraphite},
    {"ICONASF", Shape::VideoFile, "ASF", {}},
    {"ICONAV", Shape::VideoFile, "AV", {}},
    {"ICONAVI", Shape::VideoFile, "AVI", {}},
    {"ICONBLACKBERRY", Shape::KeyPhone, "BB", QColor(34, 36, 40)},
    {"ICONDELL", Shape::Pda, "DELL", kSilver},
    {"ICONDROID", Shape::Phone, "DROID", QColor(44, 46, 50)},
    {"ICONDV", Shape::VideoFile, "DV", {}},
    {"ICONF4V", Shape::WebFile, "F4V", {}},
    {"ICONFLAC", Shape::AudioFile, "FLAC", {}},
    {"ICONFLV", Shape::WebFile, "FLV", {}},
    {"ICONGPHONE", Shape::Phone, "G1", QColor(40, 40, 44)},
    {"ICONHDASF", Shape::HdFile, "ASF", {}},
    {"ICONHDAVI", Shape::HdFile, "AVI", {}},
    {"ICONHDMOV", Shape::HdFile, "MOV", {}},
    {"ICONHDMP4", Shape::HdFile, "MP4", {}},
    {"ICONHDMPG", Shape::HdFile, "MPG", {}},
    {"ICONHDTS", Shape::HdFile, "TS", {}},
    {"ICONHDVOB", Shape::HdFile, "VOB", {}},
    {"ICONHDWMV", Shape::HdFile, "WMV", {}},
    {"ICONHP", Shape::Pda, "HP", kSilver},
    {"ICONHTCG2MAGIC", Shape::Phone, "MAGIC", kWhiteBody},
    {"ICONHTCHERO", Shape::Phone, "HERO", kSilver},
    {"ICONHTCTATTOO", Shape::Phone, "TATTOO", QColor(44, 46, 50)},
    {"ICONI7500", Shape::Phone, "I7500", QColor(30, 30, 34)},
    {"ICONIPAD", Shape::Tablet, "IPAD", kSilver},
    {"ICONIPHONE", Shape::Touch, "IPHONE", QColor(26, 26, 30)},
    {"ICONIPODCLASSIC", Shape::Player, "IPOD", kSilver},
    {"ICONIPODNANO", Shape::SlimPlayer, "NANO", QColor(72, 140, 220)},
    {"ICONIPODNANOD", Shape::SlimPlayer, "NANO", QColor(208, 72, 92)},
    {"ICONIPODTOUCH", Shape::Touch, "TOUCH", kSilver},
    {"ICONIPODTOUCHB", Shape::Touch, "TOUCH", QColor(26, 26, 30)},
    {"ICONIPODVIDEO", Shape::Player, "VIDEO", QColor(30, 30, 34)},
    {"ICONIRIVER", Shape::SlimPlayer, "IRIVER", QColor(30, 30, 34)},
    {"ICONM4A", Shape::AudioFile, "M4A", {}},
    {"ICONM4V", Shape::VideoFile, "M4V", {}},
    {"ICONMKA", Shape::AudioFile, "MKA", {}},
    {"ICONMKV", Shape::VideoFile, "MKV", {}},
    {"ICONMOBILEPHONE", Shape::KeyPhone, "PHONE", kSilver},
    {"ICONMOTOROLA", Shape::KeyPhone, "MOTO", QColor(44, 46, 52)},
    {"ICONMOTOROLACLIQ", Shape::Phone, "CLIQ", QColor(60, 64, 72)},
    {"ICONMOV", Shape::VideoFile, "MOV", {}},
    {"ICONMP3", Shape::AudioFile, "MP3", {}},
    {"ICONMP4", Shape::VideoFile, "MP4", {}},
    {"ICONMPEG1", Shape::VideoFile, "MPEG1", {}},
    {"ICONMPEG2", Shape::VideoFile, "MPEG2", {}},
    {"ICONMYTOUCH3G", Shape::Phone, "3G", kWhiteBody},
    {"ICONNEXUS", Shape::Phone, "NEXUS", QColor(70, 60, 52)},
    {"ICONNOKIA", Shape::KeyPhone, "NOKIA", QColor(40, 60, 96)},
    {"ICONOGG", Shape::AudioFile, "OGG", {}},
    {"ICONPALM", Shape::Phone, "PALM", QColor(30, 30, 34)},
    {"ICONPOCKETPC", Shape::Pda, "PPC", kGraphite},
    {"ICONPS3", Shape::Gamepad, "PS3", QColor(30, 30, 34)},
    {"ICONPSP", Shape::Handheld, "PSP", QColor(30, 30, 34)},
    {"ICONSWF", Shape::WebFile, "SWF", {}},
    {"ICONVOB", Shape::VideoFile, "VOB", {}},
    {"ICONWALKMAN", Shape::SlimPlayer, "SONY", QColor(200, 60, 70)},
    {"ICONWAV", Shape::AudioFile, "WAV", {}},
    {"ICONWMA", Shape::AudioFile, "WMA", {}},
    {"ICONWMV", Shape::VideoFile, "WMV", {}},
    {"ICONXBOX", Shape::Gamepad, "XBOX", kWhiteBody},
    {"ICONYTB", Shape::Browser, "WEB", {}},
    {"ICONZEN", Shape::Player, "ZEN", QColor(30, 30, 34)},
    {"ICONZUNE", Shape::Player, "ZUNE", QColor(110, 76, 50)},
};

// Video and device bands follow the shared accent and ink, so a change to those colours reaches
// these icons too. The other three are set here alone.
const QColor kAudioBand(46, 150, 90);
const QColor kVideoBand = kAccent;
const QColor kHdBand(70, 72, 180);
const QColor kWebBand(206, 64, 56);
const QColor kDeviceBand = kInk;

// The screen of a device: a deep blue glass with a diagonal reflection.
void screen(QPainter& p, const QRectF& r, double radius = 0.8) {
    p.setPen(Qt::NoPen);
    p.setBrush(vgrad(r, QColor(92, 170, 240), QColor(24, 74, 150)));
    p.drawRoundedRect(r, radius, radius);
    QPainterPath shine;
    shine.moveTo(r.topLeft());
    // The reflection is a triangle measured in shares of the glass, so it suits any screen size:
    // on the 8.4 x 13.4 screen of a phone it runs 6.3 across and about 7.4 down. It is painted
    // after the glass and nearly transparent, so the gradient shows through.
    shine.lineTo(r.left() + r.width() * 0.75, r.top());
    shine.lineTo(r.left(), r.top() + r.height() * 0.55);
    shine.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 50));
    p.drawPath(shine);
}

// Draws the case that most devices start from; the screen and buttons must follow, or the case
// would cover them. Callers place `r` on half units so that the outline, one unit wide, fills
// whole pixels: centred on 10.5 it covers 10 to 11. A pale case gets a fixed grey edge, a dark one
// a deeper tone of its own colour.
void body(QPainter& p, const QRectF& r, double radius, const QColor& c) {
    p.setPen(QPen(c.lightness() > 150 ? QColor(120, 130, 140) : c.darker(160), 1));
    p.setBrush(vgrad(r, c.lighter(125), c));
    p.drawRoundedRect(r, radius, radius);
}

void file_sheet(QPainter& p, bool audio) {
    // The sheet reaches down to 24.5 although the band begins at 20.5: its foot is meant to
    // disappear behind the band, which icon() draws later. The mark has to stay above 20.5 to be
    // seen.
    const QRectF r(7.5, 0.5, 17, 24);
    QPainterPath sheet;
    // The cut and the flap share this size, which keeps their slanted edges together: the cut runs
    // from (19.5, 0.5) to (24.5, 5.5), and the flap has its inner corner at (19.5, 5.5).
    const double fold = 5;
    sheet.moveTo(r.left() + 1.5, r.top());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.lineTo(r.left(), r.top() + 1.5);
    // The curve ends at the starting point (9, 0.5), so the outline is complete without closing
    // the path.
    sheet.quadTo(r.left(), r.top(), r.left() + 1.5, r.top());
    p.setPen(QPen(QColor(150, 162, 174), 1));
    p.setBrush(vgrad(r, QColor(255, 255, 255), QColor(232, 237, 242)));
    p.drawPath(sheet);
    // Left open on purpose: filling closes the triangle by itself, while the pen skips the slanted
    // side, which the sheet's outline has already drawn.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(214, 221, 228));
    p.drawPath(corner);
    // What the file holds: a note for sound, a play sign for pictures.
    const QColor mark(100, 116, 132);
    if (audio) {
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawEllipse(QPointF(13.2, 14.2), 2.2, 1.7);
        p.drawEllipse(QPointF(19.2, 12.8), 2.2, 1.7);
        p.setPen(QPen(mark, 1.2));
        // Each stem stands just inside the right edge of its note head: the first head ends at
        // 13.2 + 2.2 = 15.4 and its stem is at 15.2. The stems' tops lie 0.4 above the middle of
        // the beam, which is 2 thick and so hides their ends. Moving a head means moving its stem
        // and the beam's end too.
        p.drawLine(QPointF(15.2, 14), QPointF(15.2, 6.5));
        p.drawLine(QPointF(21.2, 12.6), QPointF(21.2, 5.2));
        p.setPen(QPen(mark, 2));
        p.drawLine(QPointF(15.2, 6.9), QPointF(21.2, 5.6));
    } else {
        play_sign(p, QRectF(12.5, 5.5, 8, 9), mark);
    }
}

// Covers the folded corner of the sheet and a little of the play sign's box, so it has to be drawn
// after file_sheet().
void hd_tag(QPainter& p) {
    const QRectF r(17.5, 0.5, 14, 9);
    p.setPen(QPen(QColor(170, 120, 10), 1));
    p.setBrush(vgrad(r, QColor(255, 214, 92), QColor(238, 170, 30)));
    p.drawRoundedRect(r, 2, 2);
    p.setPen(QColor(70, 44, 0));
    fitted_text(p, r.adjusted(0, -0.5, 0, 0), "HD", sans(8, QFont::Bold, true));
}

// Serves three shapes: a bar below the screen for Phone, a ring for Touch, and a short screen over
// a keypad for KeyPhone. `keys` wins over `round_button`, because the keypad branch returns before
// the button is reached. The case ends at 20.5, exactly where the label band starts.
void phone(QPainter& p, const QColor& c, bool round_button, bool keys) {
    const QRectF r(10.5, 0.5, 11, 20);
    body(p, r, 2.2, c);
    if (keys) {
        screen(p, QRectF(12, 2.5, 8, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(c.lightness() > 150 ? QColor(110, 120, 130) : QColor(200, 206, 212));
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Columns start at 12.5, 15.1 and 17.7 and rows at 11.5, 13.8 and 16.1, so the
                // last key ends at (19.5, 17.5), inside the case. A fourth row at this spacing
                // would end at 19.8, almost on its lower edge.
                p.drawRoundedRect(QRectF(12.5 + col * 2.6, 11.5 + row * 2.3, 1.8, 1.4), 0.4, 0.4);
            }
        }
        return;
    }
    screen(p, QRectF(11.8, 2.6, 8.4, 13.4));
    p.setPen(QPen(c.lightness() > 150 ? QColor(120, 130, 140) : QColor(170, 176, 184), 0.8));
    p.setBrush(Qt::NoBrush);
    if (round_button) {
        p.drawEllipse(QPointF(16, 18.2), 1.2, 1.2);
    } else {
        p.drawLine(QPointF(14.2, 18.2), QPointF(17.8, 18.2));
    }
}

void player(QPainter& p, const QColor& c, bool slim) {
    // Both widths are centred on x = 16 (11.5 + 4.5 and 9.5 + 6.5), which lets the wheel keep one
    // x for both. A new width needs a left edge that keeps this centre.
    const QRectF r = slim ? QRectF(11.5, 0.5, 9, 20) : QRectF(9.5, 0.5, 13, 20);
    body(p, r, slim ? 2 : 2.4, c);
    screen(p, QRectF(r.left() + 1.4, 2, r.width() - 2.8, slim ? 7 : 8));
    const QPointF wheel(16, slim ? 15 : 15.2);
    // The wheel must fit between screen and foot: the wide one spans 10.9 to 19.5 below a screen
    // ending at 10, the slim one 11.7 to 18.3 below a screen ending at 9.
    const double wr = slim ? 3.3 : 4.3;
    p.setPen(QPen(QColor(0, 0, 0, 60), 0.6));
    p.setBrush(c.lightness() > 150 ? QColor(250, 250, 252) : QColor(96, 100, 108));
    p.drawEllipse(wheel, wr, wr);
    p.setBrush(c.lightness() > 150 ? QColor(214, 220, 226) : c);
    p.drawEllipse(wheel, wr * 0.38, wr * 0.38);
}

// The case is the same dark tone for both forms; `c` colours only the button of the upright one.
void tablet(QPainter& p, const QColor& c, bool wide) {
    const QRectF r = wide ? QRectF(3.5, 3.5, 25, 16) : QRectF(8.5, 0.5, 15, 20);
    body(p, r, 2.2, QColor(40, 42, 48));
    // The upright tablet keeps 2.4 free at the foot for its button: the glass ends at 18.1 and the
    // button starts at 18.4. The wide one has its broad margins at the sides instead, leaving a
    // screen of 19 x 12.8.
    screen(p, r.adjusted(wide ? 3 : 1.6, wide ? 1.6 : 2.4, wide ? -3 : -1.6, wide ? -1.6 : -2.4));
    if (!wide) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(16, 19.2), 0.8, 0.8);
    }
}

void pda(QPainter& p, const QColor& c) {
    const QRectF r(9.5, 0.5, 13, 20);
    body(p, r, 2, c);
    screen(p, QRectF(11, 2, 10, 11.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c.lightness() > 150 ? QColor(96, 106, 118) : QColor(190, 196, 204));
    for (int i = 0; i < 4; ++i) {
        p.drawEllipse(QPointF(11.9 + i * 2.75, 16.6), 1, 1);
    }
}

void handheld(QPainter& p, const QColor& c) {
    const QRectF r(0.5, 4.5, 31, 14);
    // A radius of 7 is half the height of 14, so the ends become half circles.
    body(p, r, 7, c);
    screen(p, QRectF(9, 6.2, 14, 10.6), 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 206, 212));
    // The two bars share the centre (5.2, 11.5) and form a cross; the four round buttons sit
    // around a point at the same height on the right.
    p.drawRect(QRectF(3.2, 10.7, 4, 1.6));
    p.drawRect(QRectF(4.4, 9.5, 1.6, 4));
    const QPointF b(27.4, 11.5);
    for (const QPointF d : {QPointF(0, -1.8), QPointF(1.8, 0), QPointF(0, 1.8), QPointF(-1.8, 0)}) {
        p.drawEllipse(b + d, 0.85, 0.85);
    }
}

void gamepad(QPainter& p, const QColor& c) {
    QPainterPath pad;
    // The outline runs clockwise from the top left and is mirrored about x = 16: each point's x
    // and its partner's add up to 32, as 8 and 24 or 1 and 31 do. Change them in pairs or the pad
    // turns lopsided. No control point lies below 20.5, so the grips stay clear of the band's
    // area.
    pad.moveTo(8, 5);
    pad.lineTo(24, 5);
    pad.cubicTo(29, 5, 31.5, 13, 31, 17);
    pad.cubicTo(30.5, 20.5, 27, 20.5, 25, 18);
    pad.lineTo(22.5, 15);
    pad.lineTo(9.5, 15);
    pad.lineTo(7, 18);
    pad.cubicTo(5, 20.5, 1.5, 20.5, 1, 17);
    pad.cubicTo(0.5, 13, 3, 5, 8, 5);
    pad.closeSubpath();
    const bool light = c.lightness() > 150;
    p.setPen(QPen(light ? QColor(120, 130, 140) : c.darker(170), 1));
    // A factor of 100 leaves the colour as it is, so a pale pad is filled flat, while a dark one
    // starts half as bright again at the top.
    p.setBrush(vgrad(QRectF(0, 5, 32, 16), c.lighter(light ? 100 : 150), c));
    p.drawPath(pad);
    const QColor keys = light ? QColor(70, 78, 88) : QColor(200, 206, 212);
    p.setPen(Qt::NoPen);
    p.setBrush(keys);
    p.drawRect(QRectF(5.2, 9.4, 5, 1.6));
    p.drawRect(QRectF(6.9, 7.7, 1.6, 5));
    const QColor dots[] = {QColor(90, 200, 120), QColor(230, 80, 80), QColor(80, 140, 230),
                           QColor(240, 200, 60)};
    const QPointF b(24.6, 10.2);
    // Matched with `dots` by index: green below, red right, blue left, yellow above. The colours
    // show on a pale pad only; a dark one draws the four in the plain key colour.
    const QPointF offsets[] = {QPointF(0, 1.9), QPointF(1.9, 0), QPointF(-1.9, 0),
                               QPointF(0, -1.9)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(light ? dots[i] : keys);
        p.drawEllipse(b + offsets[i], 0.95, 0.95);
    }
    p.setBrush(light ? QColor(90, 190, 90) : QColor(120, 126, 134));
    p.drawEllipse(QPointF(16, 9), 1.6, 1.6);
}

void tv(QPainter& p, const QColor& c) {
    const QRectF r(2.5, 0.5, 27, 16.5);
    body(p, r, 1.5, c);
    screen(p, r.adjusted(1.6, 1.6, -1.6, -1.6), 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPolygonF stand;
    // The stand begins at 17, the lower edge of the set, and widens from 6 to 10 units. Drawn
    // after the case, it covers part of the edge and so joins it without a gap.
    stand << QPointF(13, 17) << QPointF(19, 17) << QPointF(21, 20) << QPointF(11, 20);
    p.drawPolygon(stand);
}

void browser(QPainter& p) {
    const QRectF r(2.5, 0.5, 27, 19.5);
    p.setPen(QPen(QColor(150, 162, 174), 1));
    p.setBrush(QColor(250, 251, 252));
    p.drawRoundedRect(r, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 221, 228));
    // Fits just inside the window's outline, whose inner edges are at 3, 29 and 1, so the title
    // bar does not paint over the border.
    p.drawRect(QRectF(3, 1, 26, 3.5));
    const QColor dots[] = {QColor(236, 96, 86), QColor(240, 190, 60), QColor(96, 190, 96)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(dots[i]);
        p.drawEllipse(QPointF(5.2 + i * 2.6, 2.8), 0.9, 0.9);
    }
    const QRectF button(10, 7, 12, 9);
    p.setBrush(vgrad(button, QColor(236, 90, 80), QColor(196, 44, 40)));
    p.drawRoundedRect(button, 2.5, 2.5);
    play_sign(p, QRectF(13.2, 8.6, 6, 5.8), Qt::white);
}

QColor band_colour(Shape s) {
    switch (s) {
    case Shape::AudioFile:
        return kAudioBand;
    case Shape::VideoFile:
        return kVideoBand;
    case Shape::HdFile:
        return kHdBand;
    case Shape::WebFile:
    case Shape::Browser:
        return kWebBand;
    // Device shapes arrive here together. A new kind of file needs a case of its own.
    default:
        return kDeviceBand;
    }
}

// Draws in two layers, the picture first and the band over its foot, so that shapes may reach
// below 20.5. Inside this function `icon` means the table row and not the function.
QImage icon(const Icon& icon) {
    QImage image = canvas(32, 32);
    QPainter p(&image);
    prepare(p);
    switch (icon.shape) {
    case Shape::AudioFile:
        file_sheet(p, true);
        break;
    case Shape::VideoFile:
    case Shape::WebFile:
        file_sheet(p, false);
        break;
    case Shape::HdFile:
        file_sheet(p, false);
        hd_tag(p);
        break;
    case Shape::Phone:
        phone(p, icon.body, false, false);
        break;
    case Shape::KeyPhone:
        phone(p, icon.body, false, true);
        break;
    case Shape::Touch:
        phone(p, icon.body, true, false);
        break;
    case Shape::Player:
        player(p, icon.body, false);
        break;
    case Shape::SlimPlayer:
        player(p, icon.body, true);
        break;
    case Shape::Tablet:
        tablet(p, icon.body, false);
        break;
    case Shape::WideTablet:
        tablet(p, icon.body, true);
        break;
    case Shape::Pda:
        pda(p, icon.body);
        break;
    case Shape::Handheld:
        handheld(p, icon.body);
        break;
    case Shape::Gamepad:
        gamepad(p, icon.body);
        break;
    case Shape::Tv:
        tv(p, icon.body);
        break;
    case Shape::Browser:
        browser(p);
        break;
    }
    // The label band across the foot of the icon.
    const QRectF band(0.5, 20.5, 31, 11);
    const QColor c = band_colour(icon.shape);
    p.setPen(QPen(c.darker(135), 1));
    p.setBrush(vgrad(band, c.lighter(118), c));
    p.drawRoundedRect(band, 3, 3);
    p.setPen(Qt::white);
    QFont label = sans(10, QFont::Bold, true);
    // The length is counted in bytes, which equals letters only for plain ASCII labels. ARCHOS,
    // with six, is tightened; MPEG1, with five, is not.
    if (std::strlen(icon.label) > 5) {
        // Six letters fit the band only set a little tighter than the face's default.
        label.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    }
    // Half a unit less on each side gives 1 to 31, the space between the inner edges of the band's
    // outline.
    fitted_text(p, band.adjusted(0.5, 0, -0.5, 0), icon.label, label, 8);
    return image;
}

} // namespace

// Creates the folder with any missing parents before the first picture is saved. A folder that
// already exists is no error, so the icons can be drawn again in place.
void write_profile_icons(const QString& dir) {
    QDir().mkpath(dir);
    for (const Icon& i : kIcons) {
        save(icon(i), dir + "/" + i.name + ".png");
    }
}

} // namespace art
