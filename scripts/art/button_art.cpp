// The picture buttons of the main window: four frames each (normal, hover, pressed,
// disabled), light buttons on the window's grey, the Start button in the accent.

#include "art_parts.h"
#include "art_style.h"

#include <QPainterPath>
#include <QPen>

namespace art {

namespace {

// The round caps make each arm reach half plus half the width from c: 4.5 and 2.2 give 5.6, well
// inside the 9 pixel disc of "Add".
void plus_glyph(QPainter& p, QPointF c, double half, double width, const QColor& color) {
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
}

// The body every light button shares: a rounded, softly lit plate with a 1 px border.
void plate(QPainter& p, const QRectF& r, const ButtonLook& look, double radius) {
    // The half pixel inset puts the 1 px pen on whole pixels. The bottom gives up one more for the
    // shadow: in a 32 high frame the body runs from 0.5 to 30.5 and the shadow ends at 31.5.
    const QRectF body = r.adjusted(0.5, 0.5, -0.5, -1.5);
    // A faint shadow under the plate lifts it off the window's grey.
    p.setPen(Qt::NoPen);
    // A shift above 0 makes the shadow fully transparent, so the plate looks pushed down although
    // its outline stays put.
    p.setBrush(QColor(0, 0, 0, look.shift > 0 ? 0 : 18));
    p.drawPath(rounded(body.translated(0, 1), radius));
    p.setBrush(look.fill);
    p.setPen(QPen(look.border, 1));
    p.drawPath(rounded(body, radius));
    // Only an unshifted plate gets the light line under its top edge. It keeps radius away from
    // both sides, where the corners begin to curve.
    if (look.shift == 0) {
        p.setPen(QPen(QColor(255, 255, 255, dark() ? 24 : 150), 1));
        p.drawLine(QPointF(body.left() + radius, body.top() + 1),
                   QPointF(body.right() - radius, body.top() + 1));
    }
}

// "Add" and "Remove": a coloured disc with a sign, then the caption.
QImage labelled_button(const QString& caption, const QColor& disc, bool plus) {
    return strip(83, 32, [&](QPainter& p, QRectF r, State s) {
        const ButtonLook look = light_button(r, s);
        plate(p, r, look, 5);
        // Moved only after plate() has drawn, so a shifted look moves the disc and caption while
        // the plate stays in place.
        p.translate(0, look.shift);
        QColor d = s == State::Disabled ? kMuted : disc;
        if (s == State::Pressed) {
            d = d.darker(115);
        }
        // 15.5 is the middle of the plate's body, 0.5 to 30.5, and of the caption's box, 6 to 25.
        // The disc ends at x 26, leaving 3 pixels before the caption.
        const QPointF c(17, 15.5);
        p.setPen(Qt::NoPen);
        p.setBrush(vgrad(QRectF(c.x() - 9, c.y() - 9, 18, 18), d.lighter(118), d));
        p.drawEllipse(c, 9, 9);
        if (plus) {
            plus_glyph(p, c, 4.5, 2.2, Qt::white);
        } else {
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(c.x() - 4.5, c.y()), QPointF(c.x() + 4.5, c.y()));
        }
        p.setPen(look.ink);
        fitted_text(p, QRectF(29, 6, 50, 19), caption, sans(13, QFont::DemiBold));
    });
}

// Round transport buttons with a glyph in the accent.
QImage round_button(int size, const std::function<void(QPainter&, QRectF, QColor)>& glyph) {
    return strip(size, size, [&](QPainter& p, QRectF r, State s) {
        const ButtonLook look = light_button(r, s);
        // The bottom inset is one pixel larger to leave room for the shadow. The glyph gets this
        // body, not the frame, so a sign centred on it sits in the middle of the disc.
        const QRectF body = r.adjusted(1, 1, -1, -2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, look.shift > 0 ? 0 : 20));
        p.drawEllipse(body.translated(0, 1));
        p.setBrush(look.fill);
        p.setPen(QPen(look.border, 1));
        p.drawEllipse(body);
        p.translate(0, look.shift);
        // The border pen is still set here, so a glyph that wants no outline must clear it first.
        glyph(p, body, look.glyph);
    });
}

QImage plate_button(int w, int h, double radius,
                    const std::function<void(QPainter&, QRectF, ButtonLook)>& glyph) {
    return strip(w, h, [&](QPainter& p, QRectF r, State s) {
        const ButtonLook look = light_button(r, s);
        plate(p, r, look, radius);
        p.translate(0, look.shift);
        // Taking one pixel off the bottom matches the plate: in a 30 high frame both centres are
        // at 14.5. The glyph gets the whole look and picks its own colour from it.
        glyph(p, r.adjusted(0, 0, 0, -1), look);
    });
}

void camera_glyph(QPainter& p, QRectF r, const ButtonLook& look) {
    const QPointF c = r.center();
    const QRectF body(c.x() - 10, c.y() - 5.5, 20, 13);
    QPainterPath shape = rounded(body, 2.5);
    shape.addRoundedRect(QRectF(c.x() - 4.5, body.top() - 3, 9, 4), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(look.glyph);
    // The hump reaches one pixel into the body; without simplified() the default odd-even fill
    // would leave a hole where they overlap.
    p.drawPath(shape.simplified());
    const QPointF lens(c.x(), body.center().y() + 0.3);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(lens, 4.6, 4.6);
    p.setBrush(look.glyph);
    p.drawEllipse(lens, 2.8, 2.8);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(body.right() - 3, body.top() + 2.5), 1.1, 1.1);
}

void folder_glyph(QPainter& p, QRectF r, const ButtonLook& look) {
    const QPointF c = r.center();
    const QRectF back(c.x() - 10, c.y() - 7, 20, 14);
    QPainterPath tab;
    // The tab reaches 3 pixels down into the back, which hides its lower rounded corners. The two
    // are drawn as separate paths, so the overlap stays filled.
    tab.addRoundedRect(QRectF(back.left(), back.top() - 2, 8, 5), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(look.glyph.darker(125));
    p.drawPath(tab);
    p.drawPath(rounded(back, 2));
    // The front flap leans forward, as an open folder does.
    QPainterPath front;
    front.moveTo(back.left() + 2.5, back.top() + 4);
    front.lineTo(back.right() + 1.5, back.top() + 4);
    front.lineTo(back.right() - 0.5, back.bottom());
    front.lineTo(back.left(), back.bottom());
    front.closeSubpath();
    // The gradient spans the whole back, not the flap, whose top edge, 4 pixels down, is therefore
    // already 4/14 of the way to the darker colour.
    p.setBrush(vgrad(back, look.glyph.lighter(125), look.glyph));
    p.drawPath(front);
}

// The big round Start button in the accent, with its caption under the play sign.
QImage run_button() {
    return strip(78, 78, [](QPainter& p, QRectF r, State s) {
        QColor top, bottom;
        // There is no default case: a State added later needs colours here, since a
        // default-constructed QColor is invalid. Pressed puts the darker colour on top, the
        // reverse of the others, so the disc looks hollow.
        switch (s) {
        case State::Normal:
            top = QColor(70, 150, 236);
            bottom = kAccentDark;
            break;
        case State::Hover:
            top = QColor(96, 170, 248);
            bottom = QColor(36, 104, 196);
            break;
        case State::Pressed:
            top = QColor(24, 76, 148);
            bottom = QColor(44, 116, 204);
            break;
        case State::Disabled:
            top = QColor(205, 211, 217);
            bottom = QColor(168, 177, 186);
            break;
        }
        const double shift = s == State::Pressed ? 1 : 0;
        const QRectF ring = r.adjusted(2, 2, -2, -3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, s == State::Pressed ? 10 : 40));
        p.drawEllipse(ring.translated(0, 1.5));
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(ring);
        // Only the disc takes the shift; the white ring and its shadow stay. Highlight, sign and
        // caption are placed from disc and so follow it: the sign covers 13 to 39 below its top,
        // the caption starts at 42.
        const QRectF disc = ring.adjusted(3, 3, -3, -3).translated(0, shift);
        p.setBrush(vgrad(disc, top, bottom));
        p.drawEllipse(disc);
        // A soft highlight over the upper half gives the disc its depth.
        QPainterPath gloss;
        // In a 67 high disc the bottom inset is 32.16, so the highlight starts 2 below the top and
        // ends 34.84 below it, just past the middle.
        gloss.addEllipse(disc.adjusted(6, 2, -6, -disc.height() * 0.48));
        p.setBrush(QColor(255, 255, 255, s == State::Pressed ? 18 : 45));
        p.drawPath(gloss);
        const QColor ink = s == State::Disabled ? QColor(245, 247, 249) : Qt::white;
        play_sign(p, QRectF(disc.center().x() - 13, disc.top() + 13, 26, 26), ink);
        p.setPen(ink);
        fitted_text(p, QRectF(disc.left(), disc.top() + 42, disc.width(), 16), "Start",
                    sans(13, QFont::Bold));
    });
}

// The large inviting button of the empty job list.
QImage big_add_button() {
    return strip(240, 120, [](QPainter& p, QRectF r, State s) {
        const bool d = dark();
        QColor top = d ? QColor(0x27, 0x33, 0x41) : QColor(246, 250, 255);
        QColor bottom = d ? QColor(0x22, 0x2d, 0x3a) : QColor(231, 241, 253);
        QColor border = d ? QColor(0x4d, 0x8e, 0xe0) : kAccent, disc = kAccent;
        // The art:: is needed because the new variable ink already hides the function of that name
        // in its own initialiser.
        QColor ink = art::ink(), note = note_ink();
        Qt::PenStyle style = Qt::DashLine;
        double shift = 0;
        switch (s) {
        case State::Normal:
            break;
        case State::Hover:
            top = d ? QColor(0x2c, 0x3d, 0x52) : QColor(234, 244, 255);
            bottom = d ? QColor(0x26, 0x36, 0x4a) : QColor(212, 230, 252);
            style = Qt::SolidLine;
            break;
        case State::Pressed:
            top = d ? QColor(0x1e, 0x2a, 0x38) : QColor(204, 224, 249);
            bottom = d ? QColor(0x25, 0x33, 0x44) : QColor(222, 236, 252);
            border = kAccentDark;
            disc = kAccentDark;
            style = Qt::SolidLine;
            shift = 1;
            break;
        case State::Disabled:
            top = bottom = d ? QColor(0x29, 0x30, 0x38) : QColor(243, 245, 247);
            border = d ? QColor(0x3a, 0x44, 0x4f) : QColor(200, 208, 216);
            disc = kMuted;
            ink = note = d ? QColor(0x8a, 0x96, 0xa3) : QColor(163, 175, 186);
            break;
        }
        const QRectF body = r.adjusted(2, 2, -2, -2);
        p.setBrush(vgrad(body, top, bottom));
        QPen pen(border, 2, style, Qt::RoundCap);
        // Dash lengths count in pen widths: 4 and 3 at width 2 are 8 and 6 pixels, which the round
        // caps turn into about 10 and 4. The call also switches the pen to a custom dash style, so
        // a solid border has to be restored afterwards.
        pen.setDashPattern({4, 3});
        if (style == Qt::SolidLine) {
            pen.setStyle(Qt::SolidLine);
        }
        p.setPen(pen);
        p.drawPath(rounded(body, 14));
        p.translate(0, shift);
        const QPointF c(r.center().x(), 42);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, s == State::Disabled ? 0 : 30));
        p.drawEllipse(c + QPointF(0, 1.5), 21, 21);
        p.setBrush(vgrad(QRectF(c.x() - 21, c.y() - 21, 42, 42), disc.lighter(120), disc));
        p.drawEllipse(c, 21, 21);
        plus_glyph(p, c, 10, 4, Qt::white);
        p.setPen(ink);
        fitted_text(p, QRectF(10, 68, 220, 26), "Add Files", sans(20, QFont::Bold));
        p.setPen(note);
        fitted_text(p, QRectF(10, 93, 220, 16), "Videos and music to convert", sans(11));
    });
}

} // namespace

// Paints for the scale and scheme set beforehand with set_scale() and set_dark(); main() calls it
// once for each of the four combinations.
void write_buttons(const QString& dir) {
    save(labelled_button("Add", kAccent, true), dir + "/add.png");
    save(labelled_button("Remove", QColor(214, 76, 70), false), dir + "/remove.png");

    save(round_button(32,
                      [](QPainter& p, QRectF r, QColor c) {
                          play_sign(p, QRectF(r.center().x() - 6.5, r.center().y() - 7, 14, 14), c);
                      }),
         dir + "/play.png");
    save(round_button(32,
                      [](QPainter& p, QRectF r, QColor c) {
                          p.setPen(Qt::NoPen);
                          p.setBrush(c);
                          const QPointF m = r.center();
                          // The bars run from -5.5 to -1.5 and from 1.5 to 5.5 around the centre,
                          // leaving a 3 pixel gap and the same 11 pixel width as the stop square.
                          p.drawRoundedRect(QRectF(m.x() - 5.5, m.y() - 6, 4, 12), 1, 1);
                          p.drawRoundedRect(QRectF(m.x() + 1.5, m.y() - 6, 4, 12), 1, 1);
                      }),
         dir + "/pause.png");
    save(round_button(32,
                      [](QPainter& p, QRectF r, QColor c) {
                          p.setPen(Qt::NoPen);
                          p.setBrush(c);
                          const QPointF m = r.center();
                          p.drawRoundedRect(QRectF(m.x() - 5.5, m.y() - 5.5, 11, 11), 1.5, 1.5);
                      }),
         dir + "/stop.png");

    save(plate_button(36, 30, 5, camera_glyph), dir + "/shot.png");
    save(plate_button(36, 30, 5, folder_glyph), dir + "/open_folder.png");
    save(plate_button(23, 20, 3,
                      [](QPainter& p, QRectF r, ButtonLook look) {
                          p.setPen(Qt::NoPen);
                          p.setBrush(look.ink);
                          // In a 23 by 20 button this centre is (11.5, 10), so the dots fall at x
                          // 6.5, 11.5 and 16.5.
                          const QPointF m = r.center() + QPointF(0, 0.5);
                          for (int i = -1; i <= 1; ++i) {
                              p.drawEllipse(m + QPointF(i * 5, 0), 1.5, 1.5);
                          }
                      }),
         dir + "/browse.png");

    // run_button() never asks dark(), so the light pass alone draws it, once per scale.
    if (!dark()) {
        save(run_button(), dir + "/run.png"); // the accent disc suits both schemes
    }
    save(big_add_button(), dir + "/big_add.png");
}

} // namespace art
