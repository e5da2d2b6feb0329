// Movara's own mark and the pictures built around it: the window icon, the splash,
// the empty job list's start panel and the tray's progress icons.

#include "art_parts.h"
#include "art_style.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace art {

void play_sign(QPainter& p, const QRectF& r, const QColor& color) {
    // Rounded corners come from a round-joined outline in the fill colour, so the
    // triangle is shrunk by half the pen to keep its outer size.
    const double pen = std::max(1.0, r.height() * 0.14);
    const double h = r.height() - pen;
    const double w = h * 0.88;
    const QPointF c = r.center();
    // The centroid sits one third in from the flat side: centring it looks centred.
    const double left = c.x() - w / 3;
    QPolygonF tri;
    tri << QPointF(left, c.y() - h / 2) << QPointF(left + w, c.y()) << QPointF(left, c.y() + h / 2);
    p.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPolygon(tri);
}

void logo_mark(QPainter& p, const QRectF& r, bool film_edges) {
    const double s = r.width();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(86, 162, 244));
    g.setColorAt(0.55, kAccent);
    g.setColorAt(1, QColor(22, 70, 142));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(rounded(r, s * 0.22));
    // Light from above: a pale sheen over the upper part of the square.
    QLinearGradient sheen(r.topLeft(), QPointF(r.left(), r.top() + s * 0.6));
    sheen.setColorAt(0, QColor(255, 255, 255, 70));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    p.drawPath(rounded(r.adjusted(s * 0.03, s * 0.03, -s * 0.03, -s * 0.4), s * 0.19));
    if (film_edges) {
        p.setBrush(QColor(255, 255, 255, 95));
        const double hole = s * 0.075;
        const int n = 5;
        const double gap = (s * 0.74 - n * hole) / (n - 1);
        for (int i = 0; i < n; ++i) {
            const double y = r.top() + s * 0.13 + i * (hole + gap);
            p.drawRoundedRect(QRectF(r.left() + s * 0.085, y, hole, hole), hole * 0.3, hole * 0.3);
            p.drawRoundedRect(QRectF(r.right() - s * 0.085 - hole, y, hole, hole), hole * 0.3,
                              hole * 0.3);
        }
    }
    const double t = s * 0.46;
    play_sign(p, QRectF(r.center().x() - t / 2, r.center().y() - t / 2, t, t), Qt::white);
}

namespace {

QImage app_icon(int size) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    prepare(p);
    const double m = size * 0.04;
    // A soft drop shadow so the icon sits on any panel colour.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawPath(rounded(QRectF(m, m * 1.8, size - 2 * m, size - 2 * m), size * 0.21));
    logo_mark(p, QRectF(m, m, size - 2 * m, size - 2 * m), size >= 32);
    return image;
}

void film_strip(QPainter& p, const QRectF& band, const QColor& base, const QColor& holes) {
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawRect(band);
    p.setBrush(holes);
    const double hole_w = band.height() * 0.42, hole_h = band.height() * 0.3;
    for (double x = band.left() + 6; x < band.right(); x += hole_w * 2.2) {
        p.drawRoundedRect(QRectF(x, band.top() + band.height() * 0.08, hole_w, hole_h), 1.2, 1.2);
        p.drawRoundedRect(QRectF(x, band.bottom() - band.height() * 0.08 - hole_h, hole_w, hole_h),
                          1.2, 1.2);
    }
}

QImage splash() {
    QImage image = canvas(450, 227);
    QPainter p(&image);
    prepare(p);
    const QRectF all(0, 0, 450, 227);
    QLinearGradient bg(all.topLeft(), all.bottomRight());
    bg.setColorAt(0, QColor(54, 136, 228));
    bg.setColorAt(0.6, QColor(34, 98, 186));
    bg.setColorAt(1, QColor(20, 58, 118));
    p.fillRect(all, bg);
    // Two large, faint discs behind the mark give the flat field some light.
    QRadialGradient glow(QPointF(110, 70), 190);
    glow.setColorAt(0, QColor(255, 255, 255, 55));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(all, glow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 14));
    p.drawEllipse(QPointF(420, 10), 120, 120);
    p.drawEllipse(QPointF(455, 60), 70, 70);

    // A strip of film runs across the foot of the picture, tilted a little.
    p.save();
    p.translate(225, 200);
    p.rotate(-4);
    film_strip(p, QRectF(-260, -13, 520, 26), QColor(10, 30, 64, 120), QColor(255, 255, 255, 60));
    p.restore();

    // The mark with a gentle shadow.
    const QRectF mark(42, 44, 112, 112);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawPath(rounded(mark.translated(0, 4), 112 * 0.22));
    p.setPen(QPen(QColor(255, 255, 255, 150), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded(mark.adjusted(-1, -1, 1, 1), 112 * 0.22 + 1));
    logo_mark(p, mark, true);

    p.setPen(Qt::white);
    QFont title = sans(52, QFont::Bold);
    title.setLetterSpacing(QFont::PercentageSpacing, 98);
    p.setFont(title);
    p.drawText(QRectF(178, 52, 260, 66), Qt::AlignLeft | Qt::AlignVCenter, "Movara");
    p.setPen(QColor(214, 231, 250));
    p.setFont(sans(19));
    p.drawText(QRectF(181, 116, 260, 28), Qt::AlignLeft | Qt::AlignVCenter, "Video converter");
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawLine(QPointF(182, 150.5), QPointF(300, 150.5));
    return image;
}

// The empty job list: a greeting, room for the big add button at (139, 120), and the
// three steps of a conversion underneath.
QImage start_panel() {
    QImage image = canvas(520, 369);
    QPainter p(&image);
    prepare(p);
    const QRectF all(0, 0, 520, 369);
    if (dark()) {
        p.fillRect(all, vgrad(all, QColor(0x1b, 0x21, 0x28), QColor(0x17, 0x1c, 0x22)));
    } else {
        p.fillRect(all, vgrad(all, QColor(255, 255, 255), QColor(243, 246, 249)));
    }
    // The splash's strip of film, very faint, along the foot of the panel.
    film_strip(p, QRectF(0, 347, 520, 22), QColor(40, 118, 212, dark() ? 40 : 16),
               dark() ? QColor(255, 255, 255, 16) : QColor(255, 255, 255, 200));

    p.setPen(ink());
    p.setFont(sans(22, QFont::Bold));
    p.drawText(QRectF(0, 34, 520, 34), Qt::AlignCenter, "Welcome to Movara");
    p.setPen(note_ink());
    p.setFont(sans(13));
    p.drawText(QRectF(0, 70, 520, 22), Qt::AlignCenter,
               "Add the videos you want to convert to get started.");

    // A soft shadow where the big add button sits.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(40, 61, 81, 5));
        p.drawPath(
            rounded(QRectF(139 - i + 2, 120 - i + 5, 240 + 2 * i - 4, 120 + 2 * i - 4), 14 + i));
    }

    const char* steps[] = {"Add files", "Choose a profile", "Press Start"};
    const double y = 280;
    for (int i = 0; i < 3; ++i) {
        const double cx = 100 + i * 160;
        p.setPen(Qt::NoPen);
        p.setBrush(vgrad(QRectF(cx - 13, y - 13, 26, 26), QColor(70, 150, 236), kAccentDark));
        p.drawEllipse(QPointF(cx, y), 13, 13);
        p.setPen(Qt::white);
        p.setFont(sans(13, QFont::Bold));
        p.drawText(QRectF(cx - 13, y - 13, 26, 26), Qt::AlignCenter, QString::number(i + 1));
        p.setPen(ink());
        p.setFont(sans(12));
        p.drawText(QRectF(cx - 75, y + 18, 150, 20), Qt::AlignCenter, steps[i]);
        if (i < 2) {
            p.setPen(QPen(QColor(184, 195, 205), 1.5, Qt::DotLine, Qt::RoundCap));
            p.drawLine(QPointF(cx + 22, y), QPointF(cx + 138, y));
        }
    }
    return image;
}

// Tray icon k shows k tenths of the run done as a ring around the mark.
QImage tray_icon(int tenths) {
    QImage image = canvas(22, 22);
    QPainter p(&image);
    prepare(p);
    const QRectF ring(2, 2, 18, 18);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(130, 142, 154, 170), 3));
    p.drawEllipse(ring);
    if (tenths > 0) {
        p.setPen(
            QPen(QColor(64, 156, 246), 3, Qt::SolidLine, tenths < 10 ? Qt::RoundCap : Qt::FlatCap));
        // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock.
        p.drawArc(ring, 90 * 16, -tenths * 36 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(vgrad(QRectF(5, 5, 12, 12), QColor(80, 158, 240), kAccentDark));
    p.drawEllipse(QPointF(11, 11), 6, 6);
    play_sign(p, QRectF(8, 7.5, 7, 7), Qt::white);
    return image;
}

} // namespace

namespace {

// The icon as SVG, the same geometry as app_icon() at 256 pixels, for the desktop's
// scalable icon theme folder.
QString icon_svg() {
    const double size = 256, m = size * 0.04, s = size - 2 * m;
    QString svg;
    QTextStream out(&svg);
    out.setRealNumberPrecision(4);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
           "viewBox=\"0 0 256 256\">\n"
        << "  <defs>\n"
        << "    <linearGradient id=\"face\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">\n"
        << "      <stop offset=\"0\" stop-color=\"#56a2f4\"/>\n"
        << "      <stop offset=\"0.55\" stop-color=\"" << kAccent.name() << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"#16468e\"/>\n"
        << "    </linearGradient>\n"
        << "    <linearGradient id=\"sheen\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
        << "      <stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"0.27\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0\"/>\n"
        << "    </linearGradient>\n"
        << "  </defs>\n";
    const auto rect = [&out](double x, double y, double w, double h, double r, const char* fill,
                             const char* extra = "") {
        out << "  <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h
            << "\" rx=\"" << r << "\" fill=\"" << fill << "\"" << extra << "/>\n";
    };
    rect(m, m * 1.8, s, s, s * 0.22, "#000000", " fill-opacity=\"0.18\"");
    rect(m, m, s, s, s * 0.22, "url(#face)");
    rect(m + s * 0.03, m + s * 0.03, s * 0.94, s * 0.57, s * 0.19, "url(#sheen)");
    const double hole = s * 0.075;
    const double gap = (s * 0.74 - 5 * hole) / 4;
    for (int i = 0; i < 5; ++i) {
        const double y = m + s * 0.13 + i * (hole + gap);
        rect(m + s * 0.085, y, hole, hole, hole * 0.3, "#ffffff", " fill-opacity=\"0.37\"");
        rect(m + s - s * 0.085 - hole, y, hole, hole, hole * 0.3, "#ffffff",
             " fill-opacity=\"0.37\"");
    }
    // The play sign: a round-joined outline around a triangle shrunk by half the pen.
    const double t = s * 0.46, pen = t * 0.14, h = t - pen, w = h * 0.88;
    const double cx = size / 2, cy = size / 2, left = cx - w / 3;
    out << "  <polygon points=\"" << left << "," << cy - h / 2 << " " << left + w << "," << cy
        << " " << left << "," << cy + h / 2
        << "\" fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"" << pen
        << "\" stroke-linejoin=\"round\"/>\n"
        << "</svg>\n";
    return svg;
}

} // namespace

void write_icons(const QString& dir) {
    QDir().mkpath(dir);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        save(app_icon(size), dir + QString("/movara-%1.png").arg(size));
    }
    QFile file(dir + "/movara.svg");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(icon_svg().toUtf8()) < 0) {
        std::fprintf(stderr, "make_art: cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

void write_start_panel(const QString& dir) {
    save(start_panel(), dir + "/start_panel.png");
}

void write_brand(const QString& dir) {
    save(app_icon(256), dir + "/app_icon.png");
    save(app_icon(64), dir + "/app_icon_64.png");
    save(splash(), dir + "/splash.png");
    for (int k = 0; k <= 10; ++k) {
        save(tray_icon(k), dir + QString("/tray_%1.png").arg(k));
    }
}

} // namespace art
