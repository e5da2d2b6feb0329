/*
 * Presents the painted rows of the profile menu and the profile bar to screen readers through Qt's
 * accessibility interfaces. Qt asks the factory for an interface by class name; a menu panel then
 * hands out one registered row object per row. The rows hold no texts or states of their own: they
 * ask PROMenu through rowName, selectedRow, itemRect and activateRow, addressed by level (0 for
 * categories, 1 for profiles) and row index. A press on a row or on the bar goes back into the
 * same menu code that the keys and the mouse use.
 */
#include "profiles/profile_access.h"

#include "profiles/profile_bar.h"
#include "profiles/profile_menu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace movara {

namespace {

// One row of a menu panel. It reads the menu live, so it stays right when the panel
// shows another category.
class MenuRowAccess : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuRowAccess(PROMenu* menu, QWidget* panel, int level, int row)
        : menu_(menu), panel_(panel), level_(level), row_(row) {}

    // rowCount is 0 while the panel is hidden, so a row turns invalid when the menu closes, and
    // also when a shorter category is opened. The other methods check this before they ask the
    // menu about the row.
    bool isValid() const override {
        return menu_ != nullptr && panel_ != nullptr && row_ < menu_->rowCount(level_);
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return panel_ ? panel_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(panel_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return menu_->rowName(level_, row_);
        case QAccessible::Description:
            return menu_->rowDescription(level_, row_);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // A position of -1 makes itemRect return the rectangle of a category instead of a profile.
        return level_ == 0 ? menu_->itemRect(row_, -1)
                           : menu_->itemRect(menu_->openCategory(), row_);
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        // Rows are painted and are not widgets, so the menu's selected row stands in for the
        // keyboard focus.
        s.focused = s.selected = menu_->selectedRow(level_) == row_;
        if (level_ == 0) {
            s.hasPopup = true;
            s.expanded = menu_->openCategory() == row_;
            s.collapsed = !s.expanded;
        }
        return s;
    }
    // The cast is needed because the class has two bases: the action base lies at another address
    // than the object itself, and the caller gets the pointer untyped.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // On level 0 this opens the category and selects its first profile; on level 1 it chooses the
    // profile and closes the menu.
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            menu_->activateRow(level_, row_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A screen reader can hold a row longer than the menu lives; QPointer turns null when its
    // object is destroyed, which isValid tests.
    QPointer<PROMenu> menu_;
    QPointer<QWidget> panel_;
    int level_;
    int row_;
};

// A panel of the menu: the categories (level 0) or the open category's profiles.
class MenuPanelAccess : public QAccessibleWidget {
public:
    MenuPanelAccess(QWidget* panel, PROMenu* menu, int level)
        : QAccessibleWidget(panel, QAccessible::PopupMenu), menu_(menu), level_(level) {}
    // Registered interfaces belong to Qt's accessibility cache, so the rows are removed by id and
    // not with delete.
    ~MenuPanelAccess() override {
        for (QAccessible::Id id : rows_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && menu_ != nullptr) {
            const int open = menu_->openCategory();
            return level_ == 0 || open < 0 ? QStringLiteral("Profiles") : menu_->rowName(0, open);
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return menu_ != nullptr ? menu_->rowCount(level_) : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Rows are created in order up to the wanted index, so rows_[i] is row i: asking for row 4
        // first creates rows 0 to 4. They are kept and reused when another category opens, because
        // they store an index and no profile.
        while (static_cast<int>(rows_.size()) <= index) {
            auto* row = new MenuRowAccess(menu_, widget(), level_, static_cast<int>(rows_.size()));
            rows_.push_back(QAccessible::registerAccessibleInterface(row));
        }
        return QAccessible::accessibleInterface(rows_[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (QAccessible::accessibleInterface(rows_[i]) == child) {
                // A row left over from a longer category is still in rows_ but is no child of the
                // panel now.
                return static_cast<int>(i) < childCount() ? static_cast<int>(i) : -1;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // A row scrolled out of view has an empty rectangle, which contains no point, so it is
        // never found here.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* row = child(i);
            if (row != nullptr && row->rect().contains(x, y)) {
                return row;
            }
        }
        return nullptr;
    }

private:
    QPointer<PROMenu> menu_;
    int level_;
    mutable std::vector<QAccessible::Id> rows_;
};

// The profile bar: a combo box whose value is the current profile and whose press
// opens the menu. (A button-with-menu role reaches AT-SPI readers as a plain label.)
class ProfileBarAccess : public QAccessibleWidget {
public:
    explicit ProfileBarAccess(ProfileBar* bar) : QAccessibleWidget(bar, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return bar()->caption();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        return s;
    }
    QStringList actionNames() const override {
        return {pressAction(), showMenuAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() || name == showMenuAction()) {
            bar()->openMenu();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    ProfileBar* bar() const { return static_cast<ProfileBar*>(widget()); }
};

// The keys are the full class names with their namespace, so renaming or moving either class
// breaks the match. Returning null leaves the object to Qt's other factories.
QAccessibleInterface* profile_access_factory(const QString& key, QObject* object) {
    if (key == QLatin1String("movara::ProfileBar")) {
        return new ProfileBarAccess(static_cast<ProfileBar*>(object));
    }
    if (key != QLatin1String("movara::MenuPanel")) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    // The panel's constructor stores its menu in this property, which spares this code from
    // knowing the MenuPanel class.
    auto* menu =
        qobject_cast<PROMenu*>(widget->property(PROMenu::kPanelMenuProperty).value<QObject*>());
    if (menu == nullptr) {
        return nullptr;
    }
    return new MenuPanelAccess(widget, menu, menu->panel(0) == widget ? 0 : 1);
}

} // namespace

void install_profile_access() {
    static const bool installed = [] {
        QAccessible::installFactory(profile_access_factory);
        return true;
    }();
    (void)installed;
}

} // namespace movara
