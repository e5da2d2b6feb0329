/*
 * Turns an Appearance choice into one of two colour sets and puts it on the application.
 * LookKeeper::reapply picks the set, asking the desktop only for System, and apply_look sets
 * style, palette and style sheet from it. The set in use is remembered in g_current, which
 * current_look() hands to code that draws or loads pictures for the scheme.
 */
#include "controls/look_apply.h"

#include "platform/desktop_scheme.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>

namespace movara {

namespace {

// Holds an address, not a copy: colours given to apply_look must live as long as they are the
// current look. reapply compares addresses to tell the schemes apart.
const LookColours* g_current = nullptr;

} // namespace

QColor qcolor(Rgb colour) {
    return QColor(colour.r, colour.g, colour.b);
}

QPalette look_palette(const LookColours& c) {
    QPalette p;
    const auto both = [&p](QPalette::ColorRole role, Rgb colour) {
        p.setColor(QPalette::Active, role, qcolor(colour));
        p.setColor(QPalette::Inactive, role, qcolor(colour));
        p.setColor(QPalette::Disabled, role, qcolor(colour));
    };
    both(QPalette::Window, c.window);
    both(QPalette::WindowText, c.text);
    both(QPalette::Base, c.field);
    both(QPalette::AlternateBase, c.field_alt);
    both(QPalette::Text, c.text);
    both(QPalette::Button, c.button_bottom);
    both(QPalette::ButtonText, c.text);
    both(QPalette::ToolTipBase, c.menu);
    both(QPalette::ToolTipText, c.text);
    both(QPalette::PlaceholderText, c.muted);
    both(QPalette::Highlight, c.accent);
    both(QPalette::HighlightedText, c.accent_text);
    both(QPalette::Link, c.accent);
    both(QPalette::BrightText, c.accent_text);
    // Fusion draws frames and bevels from these.
    both(QPalette::Light, c.button_top);
    both(QPalette::Midlight, c.button_bottom);
    both(QPalette::Mid, c.border);
    both(QPalette::Dark, c.border);
    both(QPalette::Shadow, c.dark ? Rgb{0, 0, 0} : c.border);
    // Must follow the calls of both, which set the disabled group too and would overwrite these.
    p.setColor(QPalette::Disabled, QPalette::WindowText, qcolor(c.disabled));
    p.setColor(QPalette::Disabled, QPalette::Text, qcolor(c.disabled));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, qcolor(c.disabled));
    p.setColor(QPalette::Disabled, QPalette::Button, qcolor(c.disabled_button));
    return p;
}

QString look_style_sheet(const LookColours& colours) {
    QFile file(QStringLiteral(":/style/movara.qss"));
    // Without the resource the sheet is empty, and the application keeps only style and palette.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString sheet = QString::fromStdString(fill_style_sheet(file.readAll().toStdString(), colours));
    const QString scheme = colours.dark ? QStringLiteral("dark") : QStringLiteral("light");
    // The longer name goes first, because "@arrow" is its beginning. Replaced the other way round,
    // "@arrow_disabled" would become ":/pictures/combo_arrow_dark.png_disabled".
    sheet.replace(QStringLiteral("@arrow_disabled"),
                  QStringLiteral(":/pictures/combo_arrow_off_%1.png").arg(scheme));
    sheet.replace(QStringLiteral("@arrow"),
                  QStringLiteral(":/pictures/combo_arrow_%1.png").arg(scheme));
    return sheet;
}

void apply_look(const LookColours& colours) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return;
    }
    // Set before the palette: the palette change makes widgets call current_look(), which must
    // already give the new scheme.
    g_current = &colours;
    if (QApplication::style()->name() != QStringLiteral("fusion")) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            QApplication::setStyle(fusion);
        }
    }
    QApplication::setPalette(look_palette(colours));
    app->setStyleSheet(look_style_sheet(colours));
}

const LookColours& current_look() {
    return g_current != nullptr ? *g_current : light_colours();
}

LookKeeper::LookKeeper(Appearance choice, QObject* parent)
    : QObject(parent), readDesktop(read_desktop_scheme), choice_(choice) {
    auto* watcher = new DesktopSchemeWatcher(this);
    connect(watcher, &DesktopSchemeWatcher::changed, this, [this] {
        // With a fixed choice of light or dark, a change of the desktop has no effect.
        if (choice_ == Appearance::System) {
            reapply();
        }
    });
    reapply();
}

void LookKeeper::setAppearance(Appearance choice) {
    choice_ = choice;
    reapply();
}

void LookKeeper::reapply() {
    const bool dark =
        wants_dark(choice_, choice_ == Appearance::System ? readDesktop() : DesktopScheme{});
    const LookColours& colours = dark ? dark_colours() : light_colours();
    // Skips the costly restyling when nothing changes, such as going from dark to System on a dark
    // desktop. Before the first look g_current is null, so the first call applies one.
    if (g_current != &colours) {
        apply_look(colours);
    }
}

} // namespace movara
