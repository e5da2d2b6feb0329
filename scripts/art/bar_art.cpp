// The profile bar's strip and the small icons of the profile menu and the bar: one
// coloured badge per category, a clock for the recent profiles.

#include "art_parts.h"
#include "art_style.h"

#include <QPainterPath>
#include <QPen>

namespace art {

namespace {

enum class Glyph { Recent, Audio, Handheld, Screen, User };

struct Badge {
    const char* file;
    QColor color;
    Glyph glyph;
};

void draw_glyph(QPainter& p, Glyph g) {
    const QColor w = Qt::white;
    switch (g) {
    case Glyph::Recent:
        p.setPen(QPen(w, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 4.6, 4.6);
        p.setPen(QPen(w, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(8, 5));
        p.drawLine(QPointF(8, 8), QPointF(10.2, 9.3));
        break;
    case Glyph::Audio: {
        p.setPen(Qt::NoPen);
        p.setBrush(w);
        p.save();
        p.translate(6.3, 11.2);
        p.rotate(-20);
        p.drawEllipse(QPointF(0, 0), 2.4, 1.8);
        p.restore();
        p.setPen(QPen(w, 1.3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(8.4, 11), QPointF(8.4, 3.6));
        QPainterPath flag;
        flag.moveTo(8.4, 3.6);
        flag.cubicTo(9.5, 5.5, 12.2, 5.6, 11.2, 8.8);
        p.setBrush(Qt::NoBrush);
        p.drawPath(flag);
        break;
    }
    case Glyph::Handheld:
        p.setPen(QPen(w, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2.6, 4.6, 10.8, 6.8), 2.6, 2.6);
        play_sign(p, QRectF(6.3, 6.1, 3.8, 3.8), w);
        break;
    case Glyph::Screen:
        p.setPen(QPen(w, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 3.6, 10, 7.2), 1, 1);
        p.setPen(QPen(w, 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.8, 12.6), QPointF(10.2, 12.6));
        play_sign(p, QRectF(6.4, 5.4, 3.8, 3.8), w);
        break;
    case Glyph::User: {
        p.setPen(Qt::NoPen);
        p.setBrush(w);
        p.drawEllipse(QPointF(8, 5.9), 2.4, 2.4);
        QPainterPath body;
        body.moveTo(3.6, 13);
        body.cubicTo(3.6, 9.2, 12.4, 9.2, 12.4, 13);
        body.closeSubpath();
        p.drawPath(body);
        break;
    }
    }
}

QImage badge(const Badge& b) {
    QImage image = canvas(16, 16);
    QPainter p(&image);
    prepare(p);
    const QRectF r(0.5, 0.5, 15, 15);
    // The pale rim keeps the badge apart from the dark bar and from the accent hover.
    p.setPen(QPen(QColor(255, 255, 255, 190), 1));
    p.setBrush(vgrad(r, b.color.lighter(125), b.color));
    p.drawPath(rounded(r, 3.5));
    draw_glyph(p, b.glyph);
    return image;
}

// Three 21-pixel bands: normal, hover, pressed. The program writes the caption at
// (25, 3) in near-white and the category badge at (5, 2); the bands stay dark enough
// for both, and a chevron at the right end says that the bar opens a menu.
QImage profile_strip() {
    const int w = 489, h = 21;
    QImage image = canvas(w, 3 * h);
    QPainter p(&image);
    prepare(p);
    struct Band {
        QColor top, bottom, rim;
        double chevron_shift;
    };
    const Band bands[] = {
        {QColor(66, 88, 110), QColor(40, 61, 81), QColor(255, 255, 255, 40), 0},
        {QColor(60, 136, 226), QColor(30, 96, 180), QColor(255, 255, 255, 60), 0},
        {QColor(24, 70, 132), QColor(34, 92, 166), QColor(0, 0, 0, 50), 1},
    };
    for (int i = 0; i < 3; ++i) {
        const Band& b = bands[i];
        const QRectF r(0, i * h, w, h);
        p.fillRect(r, vgrad(r, b.top, b.bottom));
        p.setPen(QPen(b.rim, 1));
        p.drawLine(QPointF(0, r.top() + 0.5), QPointF(w, r.top() + 0.5));
        p.setPen(QPen(QColor(0, 0, 0, 60), 1));
        p.drawLine(QPointF(0, r.bottom() - 0.5), QPointF(w, r.bottom() - 0.5));
        // The menu end: a separator and a downward chevron.
        p.setPen(QPen(QColor(0, 0, 0, 45), 1));
        p.drawLine(QPointF(463.5, r.top() + 4), QPointF(463.5, r.bottom() - 4));
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.drawLine(QPointF(464.5, r.top() + 4), QPointF(464.5, r.bottom() - 4));
        const double cx = 476, cy = r.top() + 10 + b.chevron_shift;
        p.setPen(QPen(QColor(248, 248, 248, 225), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(
            QPolygonF{QPointF(cx - 4, cy - 2), QPointF(cx, cy + 2), QPointF(cx + 4, cy - 2)});
    }
    return image;
}

// The drop-down arrow of the combo boxes: a small chevron in the scheme's text colour.
QImage combo_arrow(const QColor& ink) {
    QImage image = canvas(8, 5);
    QPainter p(&image);
    prepare(p);
    p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{QPointF(1, 1), QPointF(4, 4), QPointF(7, 1)});
    return image;
}

// The tick of a checked box: white, on the accent fill the style sheet gives the box.
QImage check_mark() {
    QImage image = canvas(10, 10);
    QPainter p(&image);
    prepare(p);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{QPointF(2, 5.2), QPointF(4.2, 7.4), QPointF(8.2, 2.6)});
    return image;
}

} // namespace

void write_field_arrows(const QString& dir) {
    save(check_mark(), dir + "/check_mark.png");
    // The inks of the program's light and dark schemes, normal and disabled.
    save(combo_arrow(kInk), dir + "/combo_arrow_light.png");
    save(combo_arrow(QColor(0x7d, 0x89, 0x95)), dir + "/combo_arrow_off_light.png");
    save(combo_arrow(QColor(0xe3, 0xe8, 0xee)), dir + "/combo_arrow_dark.png");
    save(combo_arrow(QColor(0x8a, 0x96, 0xa3)), dir + "/combo_arrow_off_dark.png");
}

void write_profile_bar(const QString& dir) {
    save(profile_strip(), dir + "/profile_bak.png");
    const QColor audio(46, 150, 90), handheld = kAccent, screen(98, 84, 196), user(224, 128, 36);
    const Badge badges[] = {
        {"category_1", audio, Glyph::Audio},
        {"category_2", handheld, Glyph::Handheld},
        {"category_3", screen, Glyph::Screen},
        {"category_4", user, Glyph::User},
        {"root_0", QColor(96, 114, 132), Glyph::Recent},
        {"root_1", audio, Glyph::Audio},
        {"root_2", handheld, Glyph::Handheld},
        {"root_3", screen, Glyph::Screen},
        {"root_4", user, Glyph::User},
    };
    for (const Badge& b : badges) {
        save(badge(b), dir + "/" + b.file + ".png");
    }
}

} // namespace art
