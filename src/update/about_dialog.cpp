/*
 * Draws a small modal window and opens the web site or a mail to support through a DesktopOpen.
 * The constructor builds the labels and fills the links with default addresses; setLinks can
 * replace them later, and a click hands on whatever text the label then shows. Mouse, key and
 * focus events of both links pass through eventFilter, which restyles them and calls the same two
 * methods as their readerPressed signal. Each link keeps its current colour in a property, so a
 * focus change can rebuild the style without losing it.
 */
#include "update/about_dialog.h"

#include "controls/pictures.h"
#include "controls/reader_access.h"
#include "platform/desktop_open.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace movara {

const QColor TForm_About::kTextColour(185, 185, 185);
const QColor TForm_About::kLinkColour(115, 137, 202);
const QColor TForm_About::kLinkHoverColour(185, 207, 252);

namespace {

// The banner with the program's name; below it the darker band the texts sit on.
constexpr int kBannerHeight = 104;

// "Century" where it is installed, else the nearest serif faces a Linux desktop has.
const QString kVersionFont =
    QStringLiteral("font-family: Century, 'Century Schoolbook', 'TeX Gyre Schola', C059, serif; "
                   "font-size: 14px;");

// The parent owns the label. For the two links `w` is only a starting width, since setLinks
// shrinks them to their text.
ReaderLabel* text(QWidget* parent, const char* name, int x, int y, int w) {
    auto* label = new ReaderLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, 20);
    return label;
}

} // namespace

// The dialog keeps a reference to the DesktopOpen, so one passed in must outlive it.
TForm_About::TForm_About(QWidget* parent, DesktopOpen* desktop)
    : QDialog(parent), desktop_(desktop != nullptr ? *desktop : system_desktop_open()) {
    setObjectName(QStringLiteral("Form_About"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    // A dialog frame with a title and no caption buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Every position below is fixed for this size: the OK button ends at 271 + 80 = 351, 24 pixels
    // from the right edge.
    setFixedSize(375, 240);

    const QString grey = QStringLiteral("color: rgb(%1, %2, %3); ")
                             .arg(kTextColour.red())
                             .arg(kTextColour.green())
                             .arg(kTextColour.blue());
    ReaderLabel* version = text(this, "Label4", 28, 122, 64);
    ReaderLabel* number = text(this, "ver", 94, 122, 80);
    read_as_one(version, {number}); // "Version 1.0.0", once
    Label4 = version;
    ver = number;
    Label4->setText(QStringLiteral("Version"));
    Label4->setStyleSheet(grey + kVersionFont);
    ver->setText(QString::fromLatin1(kVersionText));
    ver->setStyleSheet(grey + kVersionFont);

    // Held as ReaderLabel first because the readerPressed signal is connected through that type;
    // the members are plain QLabel pointers.
    ReaderLabel* site = text(this, "Label2", 28, 152, 320);
    ReaderLabel* mail = text(this, "Label1", 28, 176, 320);
    for (ReaderLabel* link : {site, mail}) {
        set_reader_role(link, QAccessible::Link);
    }
    connect(site, &ReaderLabel::readerPressed, this, &TForm_About::Label2Click);
    connect(mail, &ReaderLabel::readerPressed, this, &TForm_About::Label1Click);
    Label2 = site;
    Label1 = mail;
    Label2->setAccessibleDescription(QStringLiteral("Opens the web site"));
    Label1->setAccessibleDescription(QStringLiteral("Writes an e-mail to support"));
    // A QLabel has no click signal, so the filter supplies one. Without a Tab focus policy the
    // links would never get the key presses it looks for. Both members are already set here, as
    // eventFilter compares against them.
    for (QLabel* link : {Label1, Label2}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setFocusPolicy(Qt::TabFocus);
        link->installEventFilter(this);
        setLinkColour(link, kLinkColour);
    }
    // Comes after the styling, because setLinks measures the labels with their font size and
    // border. The product page is passed only to fill the struct; this window does not show it.
    setLinks(
        {keys::HomePage.default_text, keys::ProductPage.default_text, keys::Email.default_text});

    Button_OK = new QPushButton(QStringLiteral("OK"), this);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button_OK->setGeometry(271, 198, 80, 26);
    Button_OK->setDefault(true);
    // Closes the window and makes exec(), and so showCentred(), return 1.
    connect(Button_OK, &QPushButton::clicked, this, [this] { done(1); });
}

// Text, accessible name and width are set together; changing one alone would leave the spoken
// address or the clickable area out of step with what is shown.
void TForm_About::setLinks(const HelpLinks& links) {
    Label1->setText(QString::fromStdString(links.email));
    Label1->setAccessibleName(QStringLiteral("E-mail ") + Label1->text());
    Label2->setText(QString::fromStdString(links.home_page));
    Label2->setAccessibleName(QStringLiteral("Web site ") + Label2->text());
    // Only the text is a link, not the empty band beside it.
    for (QLabel* link : {Label1, Label2}) {
        // The cap leaves the same margin on the right as on the left: at x = 28 in a 375 pixel
        // window a link gets at most 375 - 56 = 319 pixels, and a longer address is cut off.
        link->resize(std::min(link->sizeHint().width(), width() - 2 * link->x()), 20);
    }
}

// Uses the primary screen's full area, panels included. On a 1920 x 1080 screen at the origin the
// window lands at 960 - 187 = 773, 540 - 120 = 420. Without a screen it is not moved.
int TForm_About::showCentred() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + area.width() / 2 - width() / 2,
             area.y() + area.height() / 2 - height() / 2);
    }
    // The window can be shown again, so focus is put back on OK rather than staying on a link used
    // last time.
    Button_OK->setFocus();
    return exec();
}

QColor TForm_About::linkColour(const QLabel* link) {
    return link->property("linkColour").value<QColor>();
}

// The frame depends on the focus at the moment of the call, so this has to run again whenever
// focus changes. The unfocused border is transparent rather than absent, which keeps the text from
// shifting by a pixel.
void TForm_About::setLinkColour(QLabel* link, const QColor& colour) {
    link->setProperty("linkColour", colour);
    // A dotted frame marks the link that has the keyboard focus.
    const QString frame = link->hasFocus() ? QStringLiteral("1px dotted rgb(185, 207, 252)")
                                           : QStringLiteral("1px solid transparent");
    link->setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3); text-decoration: underline; "
                                       "font-size: 12px; border: %4;")
                            .arg(colour.red())
                            .arg(colour.green())
                            .arg(colour.blue())
                            .arg(frame));
}

// A watched object that is not a QLabel casts to null, matches neither link and goes to the base
// class.
bool TForm_About::eventFilter(QObject* watched, QEvent* event) {
    auto* link = qobject_cast<QLabel*>(watched);
    if (link != Label1 && link != Label2) {
        return QDialog::eventFilter(watched, event);
    }
    bool activate = false;
    switch (event->type()) {
    case QEvent::Enter:
        setLinkColour(link, kLinkHoverColour);
        break;
    case QEvent::Leave:
        setLinkColour(link, kLinkColour);
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The button must be released inside the label, so dragging off the link before letting go
        // cancels the click.
        activate = mouse->button() == Qt::LeftButton && link->rect().contains(mouse->pos());
        break;
    }
    case QEvent::KeyPress: {
        // Keyboard users reach the links with Tab and open them like a button.
        const int key = static_cast<QKeyEvent*>(event)->key();
        activate = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Passes the stored colour back in: only the focus frame is to change, and a hovered link
        // stays in its hover colour.
        setLinkColour(link, linkColour(link));
        break;
    default:
        break;
    }
    if (activate) {
        link == Label1 ? Label1Click() : Label2Click();
        // Ends the event here. A Return key passed on would reach the dialog, which would press
        // the default OK button and close the window.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_About::Label1Click() {
    desktop_.open_url(mail_url(Label1->text().toStdString()));
}

void TForm_About::Label2Click() {
    desktop_.open_url(Label2->text().toStdString());
}

// Paints only the background and the title; the labels and the button are child widgets and appear
// on top.
void TForm_About::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient banner(0, 0, width(), kBannerHeight);
    banner.setColorAt(0, QColor(0x3d, 0x8b, 0xe0));
    banner.setColorAt(1, QColor(0x1c, 0x57, 0xb0));
    p.fillRect(0, 0, width(), kBannerHeight, banner);
    QLinearGradient band(0, kBannerHeight, 0, height());
    // Dark enough at its top for the link colour to read (4.5:1).
    band.setColorAt(0, QColor(0x18, 0x22, 0x2e));
    band.setColorAt(1, QColor(0x11, 0x18, 0x21));
    p.fillRect(0, kBannerHeight, width(), height() - kBannerHeight, band);

    const QPixmap icon = load_pixmap(QStringLiteral(":/pictures/app_icon_64.png"));
    // Without the icon the title starts at 28, in line with the labels below. With it, the icon
    // sits at y = (104 - 64) / 2 = 20 and the title moves to 24 + 64 + 18 = 106.
    int textLeft = 28;
    if (!icon.isNull()) {
        p.drawPixmap(24, (kBannerHeight - 64) / 2, icon);
        textLeft = 24 + 64 + 18;
    }
    QFont title = font();
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(textLeft, 18, width() - textLeft, 40), Qt::AlignLeft | Qt::AlignBottom,
               QStringLiteral("Movara"));
    QFont subtitle = font();
    subtitle.setPixelSize(14);
    p.setFont(subtitle);
    p.setPen(QColor(0xdd, 0xe8, 0xf6));
    p.drawText(QRect(textLeft, 60, width() - textLeft, 24), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Video converter"));
}

} // namespace movara
