#pragma once
// PROMenu, the owner-drawn profile pop-up: "Recent" and the four categories on the
// left, the open category's profiles (icon, bold underlined name, wrapped description)
// beside it. Drawn entirely here so that it looks the same under every style.
//
// The top-level panel is the application's pop-up and receives every mouse and key
// event while the menu is open; the category panel is a plain window beside it that
// the pop-up hit-tests by screen position. GUI thread only.

#include "profiles/profile_menu_model.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>

class QString;
class QWidget;

namespace movara {

struct AppPaths;
struct ProfileState;
class MenuPanel;

class PROMenu : public QObject {
    Q_OBJECT
public:
    PROMenu(const ProfileState& profiles, const AppPaths& paths, ProfileMenuModel& model,
            QObject* parent = nullptr);
    ~PROMenu() override;

    // Opens the menu with its top-left corner at `pos` (screen). When AutoOpenCategory
    // is set and LastClick / Root names a top-level item, that category opens by
    // itself and the flag clears.
    void popup(const QPoint& pos);
    void close();
    bool isOpen() const;

    // Set when the profile bar opens the menu; cleared when the remembered category
    // has been opened.
    bool AutoOpenCategory = false;

    // The category whose panel is open (0..4), or -1.
    int openCategory() const;
    // Opens category `root`'s panel beside its top-level item.
    void openCategory(int root);
    // Screen rectangle of a top-level item (position -1) or of a profile item of the
    // open category; empty when not shown.
    QRect itemRect(int root, int position) const;
    // The panels, for tests and screenshots: 0 = top level, 1 = the open category.
    QWidget* panel(int level) const;

    // What assistive tools read and do. Level 0 is the top panel, level 1 the open
    // category's panel: its rows, a row's name and description (a profile's), the
    // selected row (-1 for none), and what Enter does on a row (open the category,
    // choose the profile).
    int rowCount(int level) const;
    QString rowName(int level, int row) const;
    QString rowDescription(int level, int row) const;
    int selectedRow(int level) const;
    void activateRow(int level, int row);
    // The property of each panel that points back to its menu.
    static constexpr const char* kPanelMenuProperty = "movaraProfileMenu";

    // Milliseconds of a steady clock, by which typing goes on or starts anew.
    std::function<int64_t()> typingClock;

    // The model's submenu `root` was rebuilt.
    void refresh(int root);

    // Pictures by name; a name without a picture gives a null pixmap.
    const QPixmap& profileIcon(const std::string& icon_name);
    const QPixmap& rootIcon(int root);

signals:
    // The user chose item `position` of submenu `root`; the menu is already closed.
    void itemChosen(int root, int position);
    // The menu closed, chosen or not.
    void closed();

private:
    friend class MenuPanel;
    void choose(int root, int position);
    // Opens category `root` and gives the keys its row `row`.
    void enterCategory(int root, int row);
    // Whether the keys (rather than the pointer) moved the selection last.
    void setKeyboardLead(bool keys);
    // Moves the keys to the next row whose name has the text typed so far.
    void typeAhead(const QString& text);

    const ProfileState& profiles_;
    const AppPaths& paths_;
    ProfileMenuModel& model_;
    MenuPanel* top_ = nullptr;
    MenuPanel* sub_ = nullptr;
    QHash<QString, QPixmap> icons_;
    // What the open pop-up has seen, for telling a choice from the release of the
    // press that opened it, and which panel the keys move in.
    QPoint openedAt_;
    bool moved_ = false;
    bool pressedInside_ = false;
    int keyLevel_ = 0;
    bool keyboardLead_ = false;
    QPoint lastPointer_;
    MenuTypeAhead typing_;
};

} // namespace movara
