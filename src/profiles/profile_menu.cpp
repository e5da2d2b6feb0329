/*
 * Lays out and draws the menu's two panels and turns mouse and key input into a chosen row.
 * popup() sizes and shows the top panel; from then on its event handlers serve both panels, call
 * openCategory() to fill and place the second, and pass a pick to choose(). The panels share state
 * in PROMenu: moved_ and pressedInside_ decide whether a release counts, keyLevel_ which panel the
 * keys act on. Row numbers are positions in the model's item lists, so a changed list needs a new
 * layout. Hiding the top panel runs its hideEvent(), which resets the open category and emits
 * closed().
 */
#include "profiles/profile_menu.h"

#include "base/app_state.h"
#include "base/settings.h"
#include "profiles/profile_menu_model.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace movara {

namespace {

const QColor kBackground(248, 248, 248);
const QColor kText(40, 61, 81);
const QColor kSelectedProfile(199, 211, 216);
const QColor kSelectedRoot(40, 118, 212); // also the remembered profile item
const QColor kFrame(199, 211, 216);
constexpr int kFrameWidth = 1;

QFont menuFont() {
    QFont font;
    // Liberation Sans is as narrow as Tahoma, so a description of 63 characters still
    // fits on the one line its item height allows.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    return font;
}

// drawText() is called here without a mnemonic flag and would print an ampersand as it stands, so
// captions and descriptions lose theirs first.
QString shown(const std::string& text) {
    return QString::fromStdString(strip_ampersands(text));
}

// A point on no screen falls back to the primary screen, and without any screen to a fixed 1920 x
// 1080 area, so callers get a usable rectangle in each case.
QRect availableArea(const QPoint& at) {
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
        return screen->availableGeometry();
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->availableGeometry();
    }
    return {0, 0, 1920, 1080};
}

// Keeps a window of `size` at `pos` inside `area` where it fits.
QPoint keepInside(QPoint pos, const QSize& size, const QRect& area) {
    // QRect::right() is the last pixel inside, hence the + 1. With an area of 0 to 1919 and a
    // width of 380, x = 1800 becomes 1540. The outer max() wins when the window is larger than the
    // area, so its left and top edges stay visible.
    pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - size.width())));
    pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - size.height())));
    return pos;
}

} // namespace

// One panel of the menu: the top-level items, or the items of one category. Rows are
// laid out in columns when a category is taller than the screen.
class MenuPanel : public QWidget {
public:
    // The top panel is a Qt::Popup and so gets the input. The category panel must not take
    // activation or become a pop-up of its own, or the handlers below would no longer see the
    // events meant for it. Neither has a parent; PROMenu deletes them.
    MenuPanel(PROMenu& menu, bool top)
        : QWidget(nullptr, top ? Qt::Popup | Qt::FramelessWindowHint
                               : Qt::ToolTip | Qt::FramelessWindowHint),
          menu_(menu), top_(top) {
        setObjectName(top ? QStringLiteral("PROMenu") : QStringLiteral("PROMenu_category"));
        setAttribute(Qt::WA_ShowWithoutActivating, !top);
        setMouseTracking(true);
        setFont(menuFont());
    }

    int root = -1;           // the category this panel shows (category panel)
    int hovered = -1;        // the selected row
    int open = -1;           // the row whose category is open (top panel)
    QString lastRoot;        // LastClick / Root when the menu opened
    int lastSubitem = -1;    // LastClick / Subitem when the menu opened
    std::vector<QRect> rows; // local rectangles

    int count() const {
        // For the category panel, root has to be a valid category here; it is -1 while none is
        // open.
        return top_ ? kMenuRoots : static_cast<int>(menu_.model_.root(root).items.size());
    }

    // Fills rows from top to bottom and starts a new column when the next row would cross the
    // bottom frame, then fixes the panel's size to fit. With max_height 100 and rows 380 x 44, two
    // rows end at y = 89; the third would reach 133, past 99, so it goes to x = 381, y = 1.
    void layoutRows(int max_height) {
        rows.clear();
        int x = kFrameWidth;
        int y = kFrameWidth;
        int column_width = 0;
        int width = 0;
        int height = 0;
        for (int i = 0; i < count(); ++i) {
            const ItemSize s = top_ ? kRootItemSize : MYMeasureItem(false, description(i));
            // The second test keeps a row that is taller than the whole panel in the current
            // column when that column is still empty; otherwise an empty column would be left
            // before it.
            if (y + s.height > max_height - kFrameWidth && y > kFrameWidth) {
                x += column_width;
                y = kFrameWidth;
                column_width = 0;
            }
            rows.emplace_back(x, y, s.width, s.height);
            y += s.height;
            column_width = std::max(column_width, s.width);
            width = std::max(width, x + column_width);
            height = std::max(height, y);
        }
        setFixedSize(std::max(width, kFrameWidth) + kFrameWidth,
                     std::max(height, kFrameWidth) + kFrameWidth);
        update();
    }

    int rowAt(const QPoint& local) const {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].contains(local)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Only changes the highlight; opening a category is left to the caller.
    void setHovered(int row) {
        if (hovered != row) {
            hovered = row;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), kBackground);
        p.setPen(kFrame);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            top_ ? drawRoot(p, i) : drawProfile(p, i);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint global = event->globalPosition().toPoint();
        // Compared with the cursor position stored by popup(), so a move event without real
        // movement does not count as a drag.
        if (global != menu_.openedAt_) {
            menu_.moved_ = true;
        }
        MenuPanel* sub = menu_.sub_;
        // Events arrive here even when the pointer is over the category panel, so its rows are
        // found through screen coordinates. keyLevel_ follows the pointer, and the arrow keys
        // carry on in the panel it was last over.
        if (sub->isVisible() && sub->geometry().contains(global)) {
            sub->setHovered(sub->rowAt(sub->mapFromGlobal(global)));
            menu_.keyLevel_ = 1;
            return;
        }
        sub->setHovered(-1);
        const int row =
            rect().contains(event->position().toPoint()) ? rowAt(event->position().toPoint()) : -1;
        // Skipping the row that is already open avoids a new layout and placement of the category
        // panel on every pointer move.
        if (row >= 0 && row != open) {
            menu_.openCategory(row);
        }
        // Off the rows, the highlight returns to the open category instead of vanishing.
        setHovered(row >= 0 ? row : open);
        menu_.keyLevel_ = 0;
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QPoint global = event->globalPosition().toPoint();
        MenuPanel* sub = menu_.sub_;
        if (sub->isVisible() && sub->geometry().contains(global)) {
            menu_.pressedInside_ = true;
            return;
        }
        // A press outside both panels dismisses the menu without a choice.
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
        // Only a profile row can be chosen; a release over a top-level row leaves the menu open
        // with that category showing.
        if (sub->isVisible() && sub->geometry().contains(global)) {
            const int row = sub->rowAt(sub->mapFromGlobal(global));
            if (row >= 0) {
                menu_.choose(sub->root, row);
            }
        }
    }

    // Handles the keys for both panels. At the top level, Up and Down open each category they
    // reach, and Right or Enter moves into its panel at the first row; Left and Escape step back
    // out, and Escape at the top level closes the menu.
    void keyPressEvent(QKeyEvent* event) override {
        MenuPanel* sub = menu_.sub_;
        const bool inSub = menu_.keyLevel_ == 1 && sub->isVisible();
        MenuPanel* panel = inSub ? sub : this;
        const int n = panel->count();
        switch (event->key()) {
        case Qt::Key_Escape:
            if (inSub) {
                sub->setHovered(-1);
                menu_.keyLevel_ = 0;
            } else {
                menu_.close();
            }
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (n > 0) {
                // Up is a step of n - 1 so that the remainder never goes negative: with five rows,
                // Up from row 0 gives (0 + 4) % 5 = 4, and Down from row 4 gives 0.
                const int step = event->key() == Qt::Key_Down ? 1 : n - 1;
                const int row =
                    panel->hovered < 0 ? (step == 1 ? 0 : n - 1) : (panel->hovered + step) % n;
                panel->setHovered(row);
                if (!inSub) {
                    menu_.openCategory(row);
                    setHovered(row);
                }
            }
            return;
        case Qt::Key_Right:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (inSub) {
                if (event->key() != Qt::Key_Right && sub->hovered >= 0) {
                    menu_.choose(sub->root, sub->hovered);
                }
            } else if (hovered >= 0) {
                menu_.openCategory(hovered);
                // An empty category shows no panel, so the keys stay at the top level.
                if (sub->isVisible()) {
                    menu_.keyLevel_ = 1;
                    sub->setHovered(0);
                }
            }
            return;
        case Qt::Key_Left:
            if (inSub) {
                sub->setHovered(-1);
                menu_.keyLevel_ = 0;
            }
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

    // Runs for the top panel however it gets hidden, so the category panel goes with it and
    // closed() is emitted here rather than in close(). top_ is this panel's own flag, not
    // PROMenu::top_.
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (top_) {
            menu_.openCategory(-1);
            hovered = -1;
            emit menu_.closed();
        }
    }

private:
    std::string description(int i) const {
        const auto& item = menu_.model_.root(root).items[static_cast<std::size_t>(i)];
        const TFormat* entry = profile(item.name);
        return entry != nullptr ? entry->Description : std::string();
    }

    // Looks up the table entry behind an item name, for example "C12" for entry 12. Gives null
    // when the name holds no index or the index lies past the table's end; such a row is drawn
    // with its caption alone. The pointer refers into ProfileTable, so do not keep it across a
    // change of the table.
    const TFormat* profile(const std::string& item_name) const {
        const auto index = profile_index_of(item_name);
        const auto& table = menu_.profiles_.ProfileTable;
        if (!index || *index >= static_cast<int>(table.size())) {
            return nullptr;
        }
        return &table[static_cast<std::size_t>(*index)];
    }

    void drawRoot(QPainter& p, int i) {
        const QRect r = rows[static_cast<std::size_t>(i)];
        // The open category stays highlighted while the pointer or the keys are in its panel.
        const bool selected = i == hovered || i == open;
        p.fillRect(r, selected ? kSelectedRoot : kBackground);
        p.setPen(selected ? QColor(Qt::white) : kText);
        p.setFont(font());
        p.drawText(QRect(r.x() + 25, r.y() + 6, r.width() - 25, r.height() - 6),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   shown(menu_.model_.root(i).caption));
        // Painted over the highlight so that the icon column keeps the plain background; the icon
        // has to be drawn after it.
        p.fillRect(QRect(r.x(), r.y(), 22, r.height()), kBackground);
        p.drawPixmap(r.x() + 4, r.y() + 4, menu_.rootIcon(i));
    }

    void drawProfile(QPainter& p, int i) {
        const QRect r = rows[static_cast<std::size_t>(i)];
        const auto& item = menu_.model_.root(root).items[static_cast<std::size_t>(i)];
        const bool selected = i == hovered;
        // The profile chosen last is marked until it is selected itself. The category name must
        // match too, since the same position exists in other categories.
        const bool remembered = !selected && i == lastSubitem &&
                                QString::fromStdString(menu_.model_.root(root).name) == lastRoot;
        p.fillRect(r, selected ? kSelectedProfile : remembered ? kSelectedRoot : kBackground);
        p.setPen(remembered ? QColor(Qt::white) : kText);
        QFont name = font();
        name.setBold(true);
        name.setUnderline(true);
        p.setFont(name);
        p.drawText(QRect(r.x() + 43, r.y(), r.width() - 48, 15),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown(item.caption));
        p.fillRect(QRect(r.x(), r.y(), 40, r.height()), kBackground);
        const TFormat* entry = profile(item.name);
        if (entry != nullptr) {
            p.drawPixmap(r.x() + 4, r.y(), menu_.profileIcon(entry->IconName));
            // QRect built from two points includes the second one, hence the - 1. The area is 30
            // pixels lower than the row: 14 for a one-line row of 44. An empty description gives a
            // row of 27, which makes the rectangle invalid, and no text is drawn.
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
    }

    PROMenu& menu_;
    bool top_;
};

// Keeps references to the profiles, paths and model, which must outlive the menu.
PROMenu::PROMenu(const ProfileState& profiles, const AppPaths& paths, ProfileMenuModel& model,
                 QObject* parent)
    : QObject(parent), profiles_(profiles), paths_(paths), model_(model) {
    top_ = new MenuPanel(*this, true);
    sub_ = new MenuPanel(*this, false);
}

PROMenu::~PROMenu() {
    delete sub_;
    delete top_;
}

// The remembered choice is read from the settings on each opening, so a choice made since the last
// one is marked.
void PROMenu::popup(const QPoint& pos) {
    const Settings settings(paths_);
    for (MenuPanel* panel : {top_, sub_}) {
        panel->lastRoot = QString::fromStdString(settings.text(keys::Root));
        panel->lastSubitem = static_cast<int>(settings.integer(keys::Subitem));
    }
    const QRect area = availableArea(pos);
    top_->layoutRows(area.height());
    top_->hovered = -1;
    top_->move(keepInside(pos, top_->size(), area));
    openedAt_ = QCursor::pos();
    moved_ = false;
    pressedInside_ = false;
    keyLevel_ = 0;
    // The panel has to be visible before openCategory() is called, which otherwise treats the call
    // as a request to close the category.
    top_->show();
    top_->raise();
    // The flag stays set when no category name matches the stored one, so the next popup() tries
    // again.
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
    sub_->hide();
    top_->close();
}

bool PROMenu::isOpen() const {
    return top_->isVisible();
}

int PROMenu::openCategory() const {
    return top_->open;
}

// An index outside the categories, such as -1, closes the category panel. Otherwise the panel is
// laid out and placed afresh even if that category is already open, which drops its selected row;
// refresh() relies on this.
void PROMenu::openCategory(int root) {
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
    // Raised by the frame's width so that the first profile row lines up with the top of its
    // category's row.
    const QPoint corner(top_->geometry().right() + 1,
                        top_->mapToGlobal(item.topLeft()).y() - kFrameWidth);
    const QRect area = availableArea(corner);
    sub_->layoutRows(area.height());
    QPoint pos = corner;
    const int left = top_->geometry().left() - sub_->width();
    if (pos.x() + sub_->width() > area.right() + 1 && left >= area.left()) {
        pos.setX(left); // no room on the right, but on the left
    }
    // With no room on either side, this moves the panel back into the area, where it may cover
    // part of the top panel.
    sub_->move(keepInside(pos, sub_->size(), area));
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
    const QRect r = sub_->rows[static_cast<std::size_t>(position)];
    return {sub_->mapToGlobal(r.topLeft()), r.size()};
}

QWidget* PROMenu::panel(int level) const {
    return level == 0 ? static_cast<QWidget*>(top_) : sub_;
}

// drawProfile() indexes the model's items by row number, so after a rebuild the open panel needs
// new rows before it is painted again.
void PROMenu::refresh(int root) {
    if (sub_->isVisible() && sub_->root == root) {
        openCategory(root);
    }
    top_->update();
}

// Loads each picture once and keeps it; a failed load is kept as a null pixmap and not tried
// again. The reference points into the hash, so use it before the next lookup, which may insert
// and move the entries.
const QPixmap& PROMenu::profileIcon(const std::string& icon_name) {
    const QString key = QString::fromStdString(icon_name);
    auto it = icons_.find(key);
    if (it == icons_.end()) {
        QPixmap picture;
        if (!key.isEmpty()) {
            picture.load(QStringLiteral(":/pictures/profiles/%1.png").arg(key));
        }
        it = icons_.insert(key, picture);
    }
    return *it;
}

const QPixmap& PROMenu::rootIcon(int root) {
    // Category icons share the hash with profile icons; the "#root_" prefix keeps their keys apart
    // from ordinary icon names.
    const QString key = QStringLiteral("#root_%1").arg(root);
    auto it = icons_.find(key);
    if (it == icons_.end()) {
        it = icons_.insert(key, QPixmap(QStringLiteral(":/pictures/root_%1.png").arg(root)));
    }
    return *it;
}

// Both arguments are taken by value because close() leads to openCategory(-1), which sets
// sub_->root to -1 before the signal is emitted. Listeners therefore see closed() before
// itemChosen().
void PROMenu::choose(int root, int position) {
    close();
    emit itemChosen(root, position);
}

} // namespace movara
