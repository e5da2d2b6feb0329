/*
 * Runs the profile menu as two windows, one with the categories and one with the profiles of the
 * open category. The category panel is the pop-up that receives mouse and keyboard input; its
 * handlers work out from global positions and keyLevel_ which panel is meant and act on the other
 * one where needed. popup lays out and shows the categories, openCategory fills and places the
 * profiles beside them, and choose closes both before it reports the choice. PROMenu holds the
 * state both panels share, such as who leads the selection and whether the pointer has moved since
 * opening. The row functions near the end give accessibility code the same rows by level and
 * index.
 */
#include "profiles/profile_menu.h"

#include "base/app_state.h"
#include "base/settings.h"
#include "controls/look_apply.h"
#include "controls/pictures.h"
#include "profiles/profile_access.h"
#include "profiles/profile_menu_layout.h"
#include "profiles/profile_menu_model.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QWheelEvent>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace movara {

namespace {

// The menu's colours follow the scheme; the light scheme's are the menu's own design.
struct MenuColours {
    QColor background, text, selectedProfile, strong, strongText, frame;
};

MenuColours menuColours() {
    const LookColours& c = current_look();
    // The order must follow the fields of MenuColours. The pale row fill and the frame use the
    // same scheme colour.
    return {qcolor(c.menu),        qcolor(c.text),        qcolor(c.menu_selected),
            qcolor(c.menu_chosen), qcolor(c.accent_text), qcolor(c.menu_selected)};
}
constexpr int kFrameWidth = kMenuFrameWidth;
// The tab at the middle of a scrolling panel's edge that shows, and on a click scrolls
// to, the columns beyond it.
constexpr int kScrollStrip = 14;
constexpr int kScrollTabHeight = 48;

QFont menuFont() {
    QFont font;
    // Liberation Sans is as narrow as Tahoma, so a description of 63 characters still
    // fits on the one line its item height allows.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    // Pixels and not points, because the rows and the text offsets inside them, such as the 15
    // pixels of a name line, are fixed in pixels.
    font.setPixelSize(11);
    return font;
}

QString shown(const std::string& text) {
    return QString::fromStdString(strip_ampersands(text));
}

// Prefers the screen under the point, then the primary one. The fixed size at the end gives the
// layout a usable area when Qt reports no screen.
QRect availableArea(const QPoint& at) {
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
        return screen->availableGeometry();
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->availableGeometry();
    }
    return {0, 0, 1920, 1080};
}

ScreenBox boxOf(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

QRect rectOf(const ScreenBox& b) {
    return {b.left, b.top, b.width, b.height};
}

// Milliseconds of a steady clock, for the pause that ends typing.
int64_t nowMs() {
    // The clock starts at the first call, so its values mean something only in comparison with
    // each other.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

// One panel of the menu: the top-level items, or the items of one category. Rows are
// laid out in columns when a category is taller than the screen.
class MenuPanel : public QWidget {
    Q_OBJECT
public:
    // The category panel is a Qt::Popup, which takes mouse and keyboard input for the application.
    // The profile panel is a tool-tip window shown without activation, so that opening it neither
    // takes the focus nor closes the pop-up. Neither has a parent; PROMenu deletes them.
    MenuPanel(PROMenu& menu, bool top)
        : QWidget(nullptr, top ? Qt::Popup | Qt::FramelessWindowHint
                               : Qt::ToolTip | Qt::FramelessWindowHint),
          menu_(menu), top_(top) {
        setObjectName(top ? QStringLiteral("PROMenu") : QStringLiteral("PROMenu_category"));
        setAttribute(Qt::WA_ShowWithoutActivating, !top);
        setMouseTracking(true);
        setFont(menuFont());
        setProperty(PROMenu::kPanelMenuProperty, QVariant::fromValue<QObject*>(&menu));
    }

    int root = -1;           // the category this panel shows (category panel)
    int hovered = -1;        // the selected row
    int open = -1;           // the row whose category is open (top panel)
    QString lastRoot;        // LastClick / Root when the menu opened
    int lastSubitem = -1;    // LastClick / Subitem when the menu opened
    MenuColumns layout;      // the rows in columns
    std::vector<QRect> rows; // local rectangles of the whole layout, before scrolling
    int visibleColumns = 0;  // the columns the panel shows
    int firstColumn = 0;     // the first of them

    // For the profile panel, root must be a real category; it is -1 while none is open. Callers
    // check that, or that the panel is visible, first.
    int count() const {
        return top_ ? kMenuRoots : static_cast<int>(menu_.model_.root(root).items.size());
    }

    // Lays the rows out in columns no taller than `max_height`; the panel takes the
    // size of the whole layout until place() gives it its place on screen.
    void layoutRows(int max_height) {
        // Categories have one fixed size, while a profile row is measured from its description.
        // rows and layout then describe all columns, even those that place() later leaves outside
        // the panel.
        std::vector<ItemSize> sizes;
        for (int i = 0; i < count(); ++i) {
            sizes.push_back(top_ ? kRootItemSize : MYMeasureItem(false, description(i)));
        }
        layout = lay_out_menu_rows(sizes, max_height);
        rows.clear();
        for (const ScreenBox& r : layout.rows) {
            rows.push_back(rectOf(r));
        }
        visibleColumns = layout.columns;
        firstColumn = 0;
        setFixedSize(layout.width, layout.height);
        update();
    }

    // The panel on screen, showing `visible` of its columns.
    void place(const ScreenBox& box, int visible) {
        visibleColumns = visible;
        firstColumn = 0;
        setFixedSize(box.width, box.height);
        move(box.left, box.top);
        update();
    }

    bool scrolls() const { return visibleColumns < layout.columns; }
    // Where the rows are drawn: shifted by the columns scrolled past.
    int shift() const { return firstColumn * layout.column_width; }
    // Rows keep their unscrolled positions and are shifted when used: with a column width of 200
    // and firstColumn at 1, a row at x 203 appears at x 3.
    QRect shownRow(int i) const {
        return rows[static_cast<std::size_t>(i)].translated(-shift(), 0);
    }

    // Scrolls so that row `i` is shown.
    void reveal(int i) {
        if (i < 0 || i >= static_cast<int>(rows.size())) {
            return;
        }
        const int first = scroll_to_column(firstColumn, visibleColumns, layout.columns,
                                           layout.column_of[static_cast<std::size_t>(i)]);
        if (first != firstColumn) {
            firstColumn = first;
            update();
        }
    }
    void scrollBy(int columns) {
        // With five columns of which three are visible, the first one can be 0 to 2. The max keeps
        // the upper bound from falling below the lower one, which std::clamp does not allow.
        const int first =
            std::clamp(firstColumn + columns, 0, std::max(layout.columns - visibleColumns, 0));
        if (first != firstColumn) {
            firstColumn = first;
            update();
        }
    }
    // -1 or +1 when `local` is on a strip that scrolls, else 0.
    int scrollStripAt(const QPoint& local) const {
        // The tab reaches 24 pixels above and below the middle of the panel; the rest of the edge
        // still belongs to the rows.
        if (!scrolls() || std::abs(local.y() - height() / 2) > kScrollTabHeight / 2) {
            return 0;
        }
        if (firstColumn > 0 && local.x() < kScrollStrip) {
            return -1;
        }
        if (firstColumn + visibleColumns < layout.columns && local.x() >= width() - kScrollStrip) {
            return 1;
        }
        return 0;
    }

    int rowAt(const QPoint& local) const {
        // A scroll tab lies over rows, so a point on it counts as no row; otherwise a click meant
        // to scroll would also choose a profile.
        if (!rect().contains(local) || scrollStripAt(local) != 0) {
            return -1;
        }
        // Back to the unscrolled coordinates in which rows are stored, the reverse of shownRow.
        const QPoint at = local + QPoint(shift(), 0);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].contains(at)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    void setHovered(int row) {
        if (hovered != row) {
            hovered = row;
            update();
            // Screen readers follow the selected row as the focus.
            if (row >= 0 && isVisible()) {
                // The child index is the row, which the panel's accessibility interface turns into
                // the row object. A hidden panel reports no rows, hence the visibility test above.
                QAccessibleEvent event(this, QAccessible::Focus);
                event.setChild(row);
                QAccessible::updateAccessibility(&event);
            }
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        colours_ = menuColours();
        p.fillRect(rect(), colours_.background);
        p.save();
        // Keeps rows that are partly scrolled out from painting over the frame. The clip is lifted
        // afterwards, and the tabs and the frame are drawn last so that they lie on top of the
        // rows.
        p.setClipRect(rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth));
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            if (shownRow(i).intersects(rect())) {
                top_ ? drawRoot(p, i) : drawProfile(p, i);
            }
        }
        p.restore();
        drawScrollStrips(p);
        p.setPen(colours_.frame);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    void wheelEvent(QWheelEvent* event) override {
        MenuPanel* sub = menu_.sub_;
        // The check for top_ also ends the forwarding: in the nested call the profile panel
        // handles the event itself.
        if (top_ && sub->isVisible() &&
            sub->geometry().contains(event->globalPosition().toPoint())) {
            sub->wheelEvent(event); // the pop-up has the pointer's events
            return;
        }
        // The vertical wheel counts first and the horizontal one only when there is no vertical
        // movement. One event moves one column, whatever its angle; turning down moves to the
        // columns on the right.
        const int steps =
            event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        if (scrolls() && steps != 0) {
            scrollBy(steps < 0 ? 1 : -1);
        }
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint global = event->globalPosition().toPoint();
        // Compared with the position at opening, so a move event without real movement does not
        // count as dragging. mouseReleaseEvent relies on this.
        if (global != menu_.openedAt_) {
            menu_.moved_ = true;
        }
        // While the keys lead, a move event at an unchanged position must not give the lead back
        // to the pointer.
        if (global != menu_.lastPointer_) {
            menu_.lastPointer_ = global;
            menu_.setKeyboardLead(false); // the pointer leads again
        }
        MenuPanel* sub = menu_.sub_;
        if (sub->isVisible() && sub->geometry().contains(global)) {
            sub->setHovered(sub->rowAt(sub->mapFromGlobal(global)));
            menu_.keyLevel_ = 1;
            return;
        }
        sub->setHovered(-1);
        const int row = rowAt(event->position().toPoint());
        // The open category is skipped because opening it again would lay out its panel anew and
        // scroll it back to the first column.
        if (row >= 0 && row != open) {
            menu_.openCategory(row);
        }
        // With the pointer on no row, the selection returns to the open category, or to none when
        // open is -1.
        setHovered(row >= 0 ? row : open);
        menu_.keyLevel_ = 0;
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QPoint global = event->globalPosition().toPoint();
        MenuPanel* sub = menu_.sub_;
        // The pop-up also receives presses made over the profile panel, so that panel is tested
        // first; otherwise the geometry test below would take such a press as outside and close
        // the menu. The press itself only scrolls; a profile is chosen on release.
        if (sub->isVisible() && sub->geometry().contains(global)) {
            menu_.pressedInside_ = true;
            if (const int way = sub->scrollStripAt(sub->mapFromGlobal(global)); way != 0) {
                sub->scrollBy(way);
            }
            return;
        }
        if (!geometry().contains(global)) {
            menu_.close();
            return;
        }
        menu_.pressedInside_ = true;
        const int row = rowAt(event->position().toPoint());
        if (row >= 0) {
            menu_.openCategory(row);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint global = event->globalPosition().toPoint();
        MenuPanel* sub = menu_.sub_;
        // The release of the press that opened the menu chooses nothing, unless the
        // pointer was dragged onto an item first.
        if (!menu_.pressedInside_ && !menu_.moved_) {
            return;
        }
        if (sub->isVisible() && sub->geometry().contains(global)) {
            // rowAt gives -1 on a scroll tab, so the release after a scrolling click chooses
            // nothing. A release on a category also leaves the menu open.
            const int row = sub->rowAt(sub->mapFromGlobal(global));
            if (row >= 0) {
                menu_.choose(sub->root, row);
            }
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        MenuPanel* sub = menu_.sub_;
        // Visibility is tested too, because openCategory can hide the profiles while keyLevel_
        // stays 1, for instance when refresh finds the category empty.
        const bool inSub = menu_.keyLevel_ == 1 && sub->isVisible();
        MenuPanel* panel = inSub ? sub : this;
        const int n = panel->count();
        menu_.setKeyboardLead(true);
        // Moves the keyboard's row of the panel that has the keys.
        const auto moveTo = [&](int row) {
            if (row < 0 || row >= n) {
                return;
            }
            // This comes before openCategory, which writes the category panel's hovered itself;
            // after that, setHovered would see no change and tell screen readers nothing.
            panel->setHovered(row);
            panel->reveal(row);
            if (!inSub) {
                // Moving through the categories opens each one on the way, but keyLevel_ stays 0,
                // so the keys remain in the categories.
                menu_.openCategory(row);
                setHovered(row);
            }
        };
        // The profiles stay visible and only the keys go back. Typing is reset so that the next
        // letter starts a new search.
        const auto backToCategories = [&] {
            sub->setHovered(-1);
            menu_.keyLevel_ = 0;
            menu_.typing_.reset();
            update();
        };
        const auto menuKey = [&](MenuKey key) {
            if (inSub) {
                const int row = row_after_key(sub->layout, sub->hovered, key);
                // A negative row means that the key leads out of the profile panel, back to the
                // categories.
                row < 0 ? backToCategories() : moveTo(row);
            } else if (n > 0) {
                moveTo(key == MenuKey::End || key == MenuKey::PageDown ? n - 1 : 0);
            }
        };
        switch (event->key()) {
        case Qt::Key_Escape:
            if (inSub) {
                backToCategories();
            } else {
                menu_.close();
            }
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (n > 0) {
                // Up is written as n - 1 steps forward, so the remainder never sees a negative
                // number: with five rows, Up from row 0 gives 4 % 5 = 4, and from row 3 gives 7 %
                // 5 = 2.
                const int step = event->key() == Qt::Key_Down ? 1 : n - 1;
                moveTo(panel->hovered < 0 ? (step == 1 ? 0 : n - 1) : (panel->hovered + step) % n);
            }
            return;
        case Qt::Key_Home:
            menuKey(MenuKey::Home);
            return;
        case Qt::Key_End:
            menuKey(MenuKey::End);
            return;
        case Qt::Key_PageUp:
            menuKey(MenuKey::PageUp);
            return;
        case Qt::Key_PageDown:
            menuKey(MenuKey::PageDown);
            return;
        case Qt::Key_Right:
            // Among the profiles Right moves by the column layout; among the categories it falls
            // through and enters the selected one, as Enter does.
            if (inSub) {
                menuKey(MenuKey::Right);
                return;
            }
            [[fallthrough]];
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (inSub) {
                if (sub->hovered >= 0) {
                    menu_.choose(sub->root, sub->hovered);
                }
            } else if (hovered >= 0) {
                menu_.enterCategory(hovered, 0);
            }
            return;
        case Qt::Key_Left:
            if (inSub) {
                menuKey(MenuKey::Left);
            }
            return;
        default:
            break;
        }
        const QString text = event->text();
        // Shift and the keypad still produce plain text, but combinations with Ctrl, Alt or Meta
        // are left to the base class.
        if (!text.isEmpty() && text.at(0).isPrint() &&
            (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier) {
            menu_.typeAhead(text);
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // This runs however the pop-up is hidden, including when Qt closes it, so the cleanup and
        // the closed signal sit here and not in PROMenu::close. The profile panel is hidden on its
        // own while the menu stays open, so it sends no signal.
        if (top_) {
            menu_.openCategory(-1);
            hovered = -1;
            emit menu_.closed();
        }
    }

public:
    std::string description(int i) const {
        const auto& item = menu_.model_.root(root).items[static_cast<std::size_t>(i)];
        const TFormat* entry = profile(item.name);
        return entry != nullptr ? entry->Description : std::string();
    }

private:
    const TFormat* profile(const std::string& item_name) const {
        // The result is null when the item's name gives no profile index or the index lies beyond
        // the table; such a row is then drawn without icon and description.
        const auto index = profile_index_of(item_name);
        const auto& table = menu_.profiles_.ProfileTable;
        if (!index || *index >= static_cast<int>(table.size())) {
            return nullptr;
        }
        return &table[static_cast<std::size_t>(*index)];
    }

    void drawRoot(QPainter& p, int i) {
        const QRect r = shownRow(i);
        // The open category stays highlighted while the pointer is among its profiles.
        const bool selected = i == hovered || i == open;
        p.fillRect(r, selected ? colours_.strong : colours_.background);
        p.setPen(selected ? colours_.strongText : colours_.text);
        p.setFont(font());
        p.drawText(QRect(r.x() + 25, r.y() + 6, r.width() - 25, r.height() - 6),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   shown(menu_.model_.root(i).caption));
        // Painted after the row's fill, so the highlight starts to the right of the icon column
        // and the icon stands on the plain background.
        p.fillRect(QRect(r.x(), r.y(), 22, r.height()), colours_.background);
        p.drawPixmap(r.x() + 4, r.y() + 4, menu_.rootIcon(i));
    }

    void drawProfile(QPainter& p, int i) {
        const QRect r = shownRow(i);
        const auto& item = menu_.model_.root(root).items[static_cast<std::size_t>(i)];
        const bool selected = i == hovered;
        // The remembered row belongs to one category, compared by name; without that test the same
        // row number would be marked in the others too.
        const bool remembered = !selected && i == lastSubitem &&
                                QString::fromStdString(menu_.model_.root(root).name) == lastRoot;
        // Under the pointer the selected row is the pale one and the remembered row
        // stands out; while the keys move, their row is the strong one, so the eye
        // follows the row that moves.
        const bool keys = menu_.keyboardLead_ && menu_.keyLevel_ == 1;
        const bool strong = keys ? selected : remembered;
        const bool pale = keys ? remembered : selected;
        p.fillRect(r, strong ? colours_.strong
                      : pale ? colours_.selectedProfile
                             : colours_.background);
        p.setPen(strong ? colours_.strongText : colours_.text);
        QFont name = font();
        name.setBold(true);
        name.setUnderline(true);
        p.setFont(name);
        p.drawText(QRect(r.x() + 43, r.y(), r.width() - 48, 15),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown(item.caption));
        p.fillRect(QRect(r.x(), r.y(), 40, r.height()), colours_.background);
        const TFormat* entry = profile(item.name);
        if (entry != nullptr) {
            p.drawPixmap(r.x() + 4, r.y(), menu_.profileIcon(entry->IconName));
            // The corners of a QRect are inclusive, hence the - 1. A row 45 pixels high has its
            // description from 15 to 29 below the row's top, which is 15 pixels; at 30 or less
            // nothing is left and isValid is false.
            const QRect text(QPoint(r.x() + 43, r.y() + 15),
                             QPoint(r.x() + r.width() - 5 - 1, r.y() + r.height() - 15 - 1));
            if (text.isValid()) {
                p.setFont(font());
                p.save();
                p.setClipRect(text);
                p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                           shown(entry->Description));
                p.restore();
            }
        }
        if (keys && selected) {
            p.setPen(QPen(colours_.strongText, 1, Qt::DotLine));
            p.drawRect(r.adjusted(1, 1, -2, -2));
        }
    }

    void drawScrollStrips(QPainter& p) {
        if (!scrolls()) {
            return;
        }
        const auto strip = [&](int x, bool left) {
            const QRect band(x, height() / 2 - kScrollTabHeight / 2, kScrollStrip,
                             kScrollTabHeight);
            p.fillRect(band, colours_.selectedProfile);
            const int cx = band.center().x();
            const int cy = band.center().y();
            const int d = left ? -4 : 4;
            // The sign of d turns the triangle: its base is at cx - d and its tip at cx + d, so
            // the left tab has its tip at cx - 4.
            const QPoint arrow[] = {{cx - d, cy - 7}, {cx + d, cy}, {cx - d, cy + 7}};
            p.setPen(Qt::NoPen);
            p.setBrush(colours_.strong);
            p.drawPolygon(arrow, 3);
        };
        // The same conditions as in scrollStripAt; they must change together, or a visible tab
        // would not react or an invisible one would.
        if (firstColumn > 0) {
            strip(kFrameWidth, true);
        }
        if (firstColumn + visibleColumns < layout.columns) {
            strip(width() - kFrameWidth - kScrollStrip, false);
        }
    }

    PROMenu& menu_;
    bool top_;
    // The scheme's colours, taken at each paint.
    MenuColours colours_;
};

PROMenu::PROMenu(const ProfileState& profiles, const AppPaths& paths, ProfileMenuModel& model,
                 QObject* parent)
    : QObject(parent), profiles_(profiles), paths_(paths), model_(model) {
    // Installed before the panels exist, because Qt keeps the first interface it makes for an
    // object.
    install_profile_access();
    top_ = new MenuPanel(*this, true);
    sub_ = new MenuPanel(*this, false);
}

PROMenu::~PROMenu() {
    // The panels have no parent to delete them. The pop-up goes last because its event handlers
    // use sub_.
    delete sub_;
    delete top_;
}

void PROMenu::popup(const QPoint& pos) {
    const Settings settings(paths_);
    for (MenuPanel* panel : {top_, sub_}) {
        panel->lastRoot = QString::fromStdString(settings.text(keys::Root));
        panel->lastSubitem = static_cast<int>(settings.integer(keys::Subitem));
    }
    const QRect area = availableArea(pos);
    // The layout has to come first, since it sets the panel's size, which the placement below
    // uses.
    top_->layoutRows(area.height());
    top_->hovered = -1;
    // Where it is asked for, moved only when no column of profiles would fit beside it.
    const ScreenBox list = place_category_list(pos.x(), pos.y(), {top_->width(), top_->height()},
                                               boxOf(area), MYMeasureItem(false, {}).width);
    top_->move(list.left, list.top);
    keyboardLead_ = false;
    typing_.reset();
    // The pointer's real position, which can differ from pos; the mouse handlers measure movement
    // against it.
    openedAt_ = QCursor::pos();
    lastPointer_ = openedAt_;
    moved_ = false;
    pressedInside_ = false;
    keyLevel_ = 0;
    top_->show();
    top_->raise();
    // Works once: the flag is cleared when the remembered category has been opened, and stays set
    // if no category has that name. It follows show() because openCategory opens nothing while the
    // category panel is hidden.
    if (AutoOpenCategory) {
        for (int n = 0; n < kMenuRoots; ++n) {
            if (QString::fromStdString(model_.root(n).name) == top_->lastRoot) {
                openCategory(n);
                AutoOpenCategory = false;
                break;
            }
        }
    }
}

void PROMenu::close() {
    // The profiles go first; hiding the category panel then runs its hideEvent, which resets the
    // state and emits closed.
    sub_->hide();
    top_->close();
}

bool PROMenu::isOpen() const {
    return top_->isVisible();
}

int PROMenu::openCategory() const {
    return top_->open;
}

void PROMenu::openCategory(int root) {
    // An index outside the categories, such as -1, is the way to close the open category, and a
    // hidden menu is treated the same.
    if (root < 0 || root >= kMenuRoots || !top_->isVisible()) {
        sub_->hide();
        sub_->root = -1;
        sub_->hovered = -1;
        top_->open = -1;
        top_->update();
        return;
    }
    top_->open = root;
    top_->hovered = root;
    top_->update();
    sub_->root = root;
    sub_->hovered = -1;
    // A category without profiles is an item without a submenu.
    if (model_.root(root).items.empty()) {
        sub_->hide();
        return;
    }
    const QRect item = top_->rows[static_cast<std::size_t>(root)];
    // The item's top in screen coordinates goes into the placement, so that the profiles can be
    // put at the height of their category.
    const int itemTop = top_->mapToGlobal(item.topLeft()).y();
    const QRect area = availableArea(top_->geometry().center());
    // The new layout must exist before placement, which reads its columns and decides how many of
    // them are shown.
    sub_->layoutRows(area.height());
    // Beside the categories, never over them, inside the screen.
    const ProfilePanelPlace place =
        place_profile_panel(boxOf(top_->geometry()), itemTop, sub_->layout, boxOf(area));
    sub_->place(place.box, place.visible_columns);
    sub_->show();
    sub_->raise();
    sub_->update();
}

QRect PROMenu::itemRect(int root, int position) const {
    if (position < 0) {
        if (!top_->isVisible() || root < 0 || root >= static_cast<int>(top_->rows.size())) {
            return {};
        }
        const QRect r = top_->rows[static_cast<std::size_t>(root)];
        return {top_->mapToGlobal(r.topLeft()), r.size()};
    }
    if (!sub_->isVisible() || sub_->root != root ||
        position >= static_cast<int>(sub_->rows.size())) {
        return {};
    }
    // Only the part of a row inside the frame is reported, in screen coordinates, so a row cut off
    // by scrolling gives a smaller rectangle.
    const QRect inside =
        sub_->rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
    const QRect r = sub_->shownRow(position).intersected(inside);
    if (r.isEmpty()) {
        return {}; // scrolled out of view
    }
    return {sub_->mapToGlobal(r.topLeft()), r.size()};
}

QWidget* PROMenu::panel(int level) const {
    return level == 0 ? static_cast<QWidget*>(top_) : sub_;
}

// Opening the category again measures its rows anew, which also clears the selected profile and
// scrolls back to the first column.
void PROMenu::refresh(int root) {
    if (sub_->isVisible() && sub_->root == root) {
        openCategory(root);
    }
    top_->update();
}

const QPixmap& PROMenu::profileIcon(const std::string& icon_name) {
    const QString key = QString::fromStdString(icon_name);
    auto it = icons_.find(key);
    if (it == icons_.end()) {
        QPixmap picture;
        if (!key.isEmpty()) {
            picture = load_pixmap(QStringLiteral(":/pictures/profiles/%1.png").arg(key));
        }
        // An empty name is stored with an empty picture, so later paints find it and do not search
        // again. Use the returned reference at once, as the paint code does; a later insert may
        // invalidate it.
        it = icons_.insert(key, picture);
    }
    return *it;
}

const QPixmap& PROMenu::rootIcon(int root) {
    // Category icons share icons_ with the profile icons; the "#root_" prefix keeps their keys
    // apart from profile icon names.
    const QString key = QStringLiteral("#root_%1").arg(root);
    auto it = icons_.find(key);
    if (it == icons_.end()) {
        it = icons_.insert(key, load_pixmap(QStringLiteral(":/pictures/root_%1.png").arg(root)));
    }
    return *it;
}

// A hidden panel counts as having no rows. The functions below rely on this: their range checks
// then fail before sub_->root, which may be -1, is used as an index.
int PROMenu::rowCount(int level) const {
    if (level == 0) {
        return top_->isVisible() ? kMenuRoots : 0;
    }
    return sub_->isVisible() && sub_->root >= 0 ? sub_->count() : 0;
}

QString PROMenu::rowName(int level, int row) const {
    if (row < 0 || row >= rowCount(level)) {
        return {};
    }
    if (level == 0) {
        return shown(model_.root(row).caption);
    }
    return shown(model_.root(sub_->root).items[static_cast<std::size_t>(row)].caption);
}

QString PROMenu::rowDescription(int level, int row) const {
    if (level == 0 || row < 0 || row >= rowCount(level)) {
        return {};
    }
    return shown(sub_->description(row));
}

int PROMenu::selectedRow(int level) const {
    if (rowCount(level) == 0) {
        return -1;
    }
    return level == 0 ? top_->hovered : sub_->hovered;
}

void PROMenu::activateRow(int level, int row) {
    if (row < 0 || row >= rowCount(level)) {
        return;
    }
    if (level == 0) {
        enterCategory(row, 0);
    } else {
        choose(sub_->root, row);
    }
}

void PROMenu::enterCategory(int root, int row) {
    openCategory(root);
    top_->setHovered(root);
    // An empty category has no visible panel, so it is selected but the keys do not move into it.
    if (sub_->isVisible() && row >= 0 && row < sub_->count()) {
        keyLevel_ = 1;
        sub_->setHovered(row);
        sub_->reveal(row);
        sub_->update();
    }
}

void PROMenu::setKeyboardLead(bool keys) {
    if (keyboardLead_ != keys) {
        keyboardLead_ = keys;
        // Only the drawing of profile rows depends on who leads, so the category panel needs no
        // repaint.
        sub_->update();
    }
}

void PROMenu::typeAhead(const QString& text) {
    const MenuTypeAhead::Search search =
        typing_.type(text.toStdString(), typingClock ? typingClock() : nowMs());
    // From the keyboard's row, or from the top of the category it is on.
    MenuRow from{std::max(top_->open, 0), 0};
    if (keyLevel_ == 1 && sub_->isVisible() && sub_->hovered >= 0) {
        from = {sub_->root, sub_->hovered};
    } else if (top_->hovered >= 0) {
        from = {top_->hovered, 0};
    }
    if (const auto found = find_in_menu(model_, search.text, from, search.next)) {
        // A match can lie in another category, which is then opened and takes the keys, even if
        // they were among the categories.
        enterCategory(found->root, found->row);
    } else {
        QApplication::beep();
    }
}

void PROMenu::choose(int root, int position) {
    // Closing resets sub_->root to -1, which does no harm because root and position were passed by
    // value. It also means that closed is emitted before itemChosen.
    close();
    emit itemChosen(root, position);
}

} // namespace movara

#include "profile_menu.moc"
