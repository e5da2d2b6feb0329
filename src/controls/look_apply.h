#pragma once
// Puts one of the program's two schemes on the whole application: the Fusion style
// (the same on every desktop), a palette of the scheme's colours for whatever a style
// sheet does not reach, and the style sheet with the scheme's colours filled in.
// LookKeeper follows the user's Appearance choice and, for "System", the desktop's
// wishes while the program runs. GUI thread only.

#include "base/look.h"

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

#include <functional>

namespace movara {

QColor qcolor(Rgb colour);
QPalette look_palette(const LookColours& colours);
// The style sheet of the scheme: data/style/movara.qss with its colour names filled.
QString look_style_sheet(const LookColours& colours);

// Applies the scheme to the running QApplication.
void apply_look(const LookColours& colours);
// The scheme applied last; light before the first apply_look.
const LookColours& current_look();

class LookKeeper final : public QObject {
    Q_OBJECT
public:
    // Applies the scheme of `choice` at once.
    explicit LookKeeper(Appearance choice, QObject* parent = nullptr);

    void setAppearance(Appearance choice);
    Appearance appearance() const { return choice_; }

    // How the desktop is asked; tests put a fixed answer here before setAppearance.
    std::function<DesktopScheme()> readDesktop;

private:
    void reapply();

    Appearance choice_;
};

} // namespace movara
