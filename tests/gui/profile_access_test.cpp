// The profile bar and the profile menu without a mouse and through the accessibility
// interfaces: the keys that open the menu, and the menu's categories and profiles as
// menu items an assistive tool can read and choose.

#include "base/app_state.h"
#include "profiles/profile_bar.h"
#include "profiles/profile_menu.h"
#include "profiles/profile_menu_model.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace movara;

namespace {

// The category is also the row where the menu test finds the profile: category 3 is at child 3 of
// the top panel.
TFormat profile(const char* name, const char* description, int category) {
    TFormat p;
    p.Name = name;
    p.Description = description;
    p.Category = category;
    p.OutputExt = ".mp4";
    return p;
}

} // namespace

class ProfileAccessTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the function below once for each row, under the row's name.
    void theBarOpensTheMenuFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        // The keypad's Enter arrives with KeypadModifier set, so the bar must not treat that flag
        // as a held modifier.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
        // The last three rows are keys the bar has to leave alone: Down needs Alt, and Space must
        // come without Ctrl.
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << false;
        QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false;
    }

    void theBarOpensTheMenuFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        QWidget window;
        auto* bar = new ProfileBar(&window);
        bar->setGeometry(10, 10, 488, ProfileBar::kBandHeight);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Without focus by Tab, a user with no mouse could never reach the bar.
        QVERIFY(bar->focusPolicy() & Qt::TabFocus);
        bar->setFocus();
        QVERIFY(bar->hasFocus());
        QSignalSpy requested(bar, &ProfileBar::menuRequested);
        QTest::keyClick(bar, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The exact count also catches a key that asks for the menu twice.
        QCOMPARE(requested.count(), opens ? 1 : 0);
    }

    // The bar is never shown here; its accessibility interface answers without a window on screen.
    void theBarIsAComboBoxWithTheProfile() {
        ProfileBar bar;
        bar.setProfile(QStringLiteral("MP4 H.264 Video"), 3);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&bar);
        QVERIFY(access != nullptr);
        QCOMPARE(access->role(), QAccessible::ComboBox);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Profile"));
        QCOMPARE(access->text(QAccessible::Value), QStringLiteral("MP4 H.264 Video"));
        QVERIFY(access->state().hasPopup);
        QVERIFY(access->state().focusable);
        QAccessibleActionInterface* actions = access->actionInterface();
        QVERIFY(actions != nullptr);
        QSignalSpy requested(&bar, &ProfileBar::menuRequested);
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Both actions lead to the same signal, so showing the menu and pressing the bar make two
        // requests.
        QCOMPARE(requested.count(), 2);
    }

    // Walks the menu as an assistive tool would: read the categories, open one, switch to another,
    // choose a profile. The pointers top and sub are kept throughout, because each panel stays the
    // same object while its items change.
    void theMenuIsAMenuOfCategoriesAndProfiles() {
        QTemporaryDir dir;
        AppState state;
        state.paths = AppPaths::for_program_dir(dir.path().toStdString());
        // One profile each for categories 1 and 2, and two for category 3. The ampersand in the
        // second description is there to test how the text is read out.
        state.profiles.ProfileTable = {profile("MP3 Audio", "Sound for every player.", 1),
                                       profile("PSP H.264 Video", "Video for the &PSP screen.", 2),
                                       profile("MP4 H.264 Video", "H.264 video with AAC sound.", 3),
                                       profile("MKV Matroska Video", "Matroska with H.264.", 3)};
        ProfileMenuModel model;
        model.build(state.profiles, state.paths);
        PROMenu menu(state.profiles, state.paths, model);
        QSignalSpy chosen(&menu, &PROMenu::itemChosen);
        menu.popup(QPoint(20, 20));
        QVERIFY(menu.isOpen());

        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(menu.panel(0));
        QVERIFY(top != nullptr);
        QCOMPARE(top->role(), QAccessible::PopupMenu);
        // The top panel lists Recent and the other categories, although no profile in the table
        // has category 0.
        QCOMPARE(top->childCount(), kMenuRoots);
        QStringList categories;
        for (int i = 0; i < top->childCount(); ++i) {
            QAccessibleInterface* item = top->child(i);
            QVERIFY(item != nullptr);
            QCOMPARE(item->role(), QAccessible::MenuItem);
            QVERIFY(item->state().hasPopup);
            // Parent, child and index have to agree, since a tool walks the tree in both
            // directions.
            QCOMPARE(item->parent(), top);
            QCOMPARE(top->indexOfChild(item), i);
            categories << item->text(QAccessible::Name);
        }
        QCOMPARE(categories.size(), kMenuRoots);
        QCOMPARE(categories.first(), QStringLiteral("Recent"));
        // The wording of this category is left open; it only has to be present here, and the
        // second panel must repeat it as its own name.
        QVERIFY(categories.at(3).size() > 0);

        // Pressing a category opens it, as Enter does, and its profiles appear.
        QAccessibleInterface* general = top->child(3);
        general->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(menu.openCategory(), 3);
        QVERIFY(general->state().expanded);
        QAccessibleInterface* sub = QAccessible::queryAccessibleInterface(menu.panel(1));
        QVERIFY(sub != nullptr);
        QCOMPARE(sub->role(), QAccessible::PopupMenu);
        QCOMPARE(sub->text(QAccessible::Name), categories.at(3));
        // Only the two profiles of category 3, in the order of the table.
        QCOMPARE(sub->childCount(), 2);
        const struct {
            const char* name;
            const char* description;
        } rows[] = {{"MP4 H.264 Video", "H.264 video with AAC sound."},
                    {"MKV Matroska Video", "Matroska with H.264."}};
        for (int i = 0; i < 2; ++i) {
            QAccessibleInterface* item = sub->child(i);
            QVERIFY(item != nullptr);
            QCOMPARE(item->role(), QAccessible::MenuItem);
            QCOMPARE(item->text(QAccessible::Name), QString::fromLatin1(rows[i].name));
            QCOMPARE(item->text(QAccessible::Description),
                     QString::fromLatin1(rows[i].description));
            // A tool needs a real rectangle to point at the item.
            QVERIFY(!item->rect().isEmpty());
        }
        // Opening a category moves the keyboard to its first profile, and only one item may claim
        // the focus.
        QVERIFY(sub->child(0)->state().focused); // the first profile has the keys
        QVERIFY(!sub->child(1)->state().focused);

        // Another category: the same panel now shows its profiles.
        top->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Read through the old sub pointer: category 2 has one profile, so the count drops from
        // two to one.
        QCOMPARE(sub->childCount(), 1);
        QCOMPARE(sub->child(0)->text(QAccessible::Name), QStringLiteral("PSP H.264 Video"));
        QCOMPARE(sub->child(0)->text(QAccessible::Description),
                 QStringLiteral("Video for the PSP screen.")); // as the menu shows it

        // Pressing a profile chooses it and closes the menu.
        sub->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(chosen.count(), 1);
        // The signal carries the category and the row within it, not the place in the table: the
        // PSP profile is table entry 1 but is reported as category 2, row 0.
        QCOMPARE(chosen.first().at(0).toInt(), 2);
        QCOMPARE(chosen.first().at(1).toInt(), 0);
        QVERIFY(!menu.isOpen());
        QCOMPARE(top->childCount(), 0); // a closed menu has no items to offer
    }
};

QTEST_MAIN(ProfileAccessTest)
#include "profile_access_test.moc"
