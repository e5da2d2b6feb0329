// The profile menu in the main window: where it opens, the remembered category that
// unfolds by itself, how its items look, and choosing and saving profiles through it.
// With MOVARA_MENU_SCREENSHOT set, the open menu with an unfolded category is saved
// there as a PNG.

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/profile_controller.h"
#include "app/program.h"
#include "base/app_state.h"
#include "base/settings.h"
#include "jobs/job_tree.h"
#include "platform/media_library.h"
#include "profiles/profile_bar.h"
#include "profiles/profile_menu.h"
#include "profiles/profile_menu_model.h"
#include "profiles/save_profile_dialog.h"
#include "profiles/settings_dialog.h"
#include "support/adding.h"
#include "support/program_stand_ins.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace movara;
namespace fs = std::filesystem;

namespace {

std::string fixture(const char* name) {
    return (fs::path(qEnvironmentVariable("MOVARA_FIXTURES").toStdString()) / name).string();
}

struct Window {
    QTemporaryDir dir;
    AppState state;
    MediaLibrary media;
    test::ProgramStandIns outside;
    std::unique_ptr<Program> program;
    TForm1* form = nullptr;
    TForm_seting* seting = nullptr;
    TForm_SavePro* savePro = nullptr;

    // The ini files have to be on disk before the program is built, since the settings under test
    // come from them. Setup.ini is written even when empty, User.ini only when the test gives one.
    explicit Window(const std::string& setup = "", const std::string& user = "") {
        const fs::path programDir = qEnvironmentVariable("MOVARA_PROGRAM_DIR").toStdString();
        const fs::path here = dir.path().toStdString();
        fs::create_directory_symlink(programDir / "LibAV", here / "LibAV");
        fs::copy_file(programDir / "format.dat", here / "format.dat");
        std::ofstream(here / "Setup.ini") << setup;
        if (!user.empty()) {
            std::ofstream(here / "User.ini") << user;
        }
        state.paths = AppPaths::for_program_dir(here.string());
        program = std::make_unique<Program>(state, media, outside.ports());
        form = &program->form();
        if (!program->FormCreate()) {
            throw std::runtime_error("the main window did not start");
        }
        // Fetched only now, after FormCreate has succeeded; the program keeps ownership of both
        // windows.
        seting = program->windows().seting.get();
        savePro = program->windows().savePro.get();
        form->move(0, 40);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    PROMenu& menu() const { return *program->profiles().profileMenu(); }
    // Made afresh on each call, so a test compares what a new reader of the settings gets and not
    // a copy the test has held since the start.
    Settings settings() const { return Settings(state.paths); }
    template <class T> T* find(const char* name) const {
        return form->findChild<T*>(QString::fromLatin1(name));
    }
    // Adds a video clip and selects it.
    void addVideo() {
        test::add_files(program->jobList(), {fixture("clip_640x360.mp4")});
        program->jobList().updateEnabling();
    }
    // Measures from the outer corner of the window frame, adding the bar's position within its
    // parent, 200 to the right and dy down. With the window at (200, 40) and dy -105, the menu
    // belongs at 400 plus the bar's x and at the bar's y minus 65.
    QPoint expectedCorner(int dy) const {
        const QRect outer = form->frameGeometry();
        return {outer.x() + form->profile_bar->x() + 200, outer.y() + form->profile_bar->y() + dy};
    }
    // Clicks an item of the open category the way a user does.
    void clickItem(int root, int position) {
        // Item rectangles are in screen coordinates, hence the mapping back into the panel. The
        // given category must be the open one, because the click goes to panel 1.
        const QRect r = menu().itemRect(root, position);
        QWidget* panel = menu().panel(1);
        // The move has to come before the click: a release that no move preceded is taken for the
        // end of the press that opened the menu, and chooses nothing.
        QTest::mouseMove(panel, panel->mapFromGlobal(r.center()));
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->mapFromGlobal(r.center()));
    }
};

// Renders the widget anew at each call, so a colour reflects its state at that moment. The mapped
// point is used directly as an image pixel, which holds at a device pixel ratio of 1.
QColor pixel(QWidget* w, const QPoint& global) {
    return w->grab().toImage().pixelColor(w->mapFromGlobal(global));
}

} // namespace

class ProfileMenuTest : public QObject {
    Q_OBJECT
private slots:
    void opensAtItsPlaces_data();
    void opensAtItsPlaces();
    void theBarUnfoldsTheRememberedCategoryOnce();
    void itemsHaveTheirSizesAndColours();
    void choosingAppliesAndRemembers();
    void theReleaseOfTheOpeningPressChoosesNothing();
    void anAmpersandShowsOnlyOnceChosen();
    void savedProfilesAppearUnderUserDefined();
    void keysMoveAndTypingFinds();
};

// The trigger is either a mouse button on the bar or the object name of an action; the test tells
// them apart by the words "left" and "middle".
void ProfileMenuTest::opensAtItsPlaces_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("dy");
    QTest::newRow("profile bar, left button") << "left" << -105;
    QTest::newRow("profile bar, middle button") << "middle" << -105;
    QTest::newRow("Tools > Add Profile") << "casdf1" << -330;
    QTest::newRow("Change Profile") << "ChangeProfile1" << -330;
}

void ProfileMenuTest::opensAtItsPlaces() {
    QFETCH(QString, trigger);
    QFETCH(int, dy);
    Window w;
    w.addVideo();
    // Where a column of profiles fits beside the categories on the 800 pixels of the
    // test screen, so that they open exactly where asked for.
    w.form->move(200, 40);
    if (trigger == "left" || trigger == "middle") {
        // Only a press, with no release: the menu must open on the way down, and the bar must look
        // pressed while it is open.
        QTest::mousePress(w.form->profile_bar,
                          trigger == "left" ? Qt::LeftButton : Qt::MiddleButton);
        QCOMPARE(w.form->profile_bar->band(), ProfileBar::Band::Pressed);
    } else {
        QAction* action = w.find<QAction>(trigger.toLatin1().constData());
        QVERIFY(action->isEnabled());
        action->trigger();
    }
    QVERIFY(w.menu().isOpen());
    QCOMPARE(w.menu().panel(0)->pos(), w.expectedCorner(dy));
    // Five categories of 130 by 25 in one column, plus 2 in each direction, make 132 by 127.
    QCOMPARE(w.menu().panel(0)->size(), QSize(130 * 1 + 2, 25 * 5 + 2));
    QTest::keyClick(w.menu().panel(0), Qt::Key_Escape);
    QVERIFY(!w.menu().isOpen());
    // Closing the menu must also give the bar its normal look back, whichever way it was opened.
    QCOMPARE(w.form->profile_bar->band(), ProfileBar::Band::Normal);
}

void ProfileMenuTest::theBarUnfoldsTheRememberedCategoryOnce() {
    Window w("[LastClick]\nRoot=R2\nSubitem=1\n");
    w.addVideo();
    QTest::mouseClick(w.form->profile_bar, Qt::RightButton);
    QVERIFY(!w.menu().isOpen()); // the right button is ignored

    QTest::mousePress(w.form->profile_bar, Qt::LeftButton);
    QCOMPARE(w.menu().openCategory(), 2);
    QVERIFY(w.menu().panel(1)->isVisible());
    // Unfolding uses the flag up, which is what keeps it to a single time.
    QVERIFY(!w.menu().AutoOpenCategory);
    w.menu().close();

    // From the Tools menu nothing unfolds.
    w.find<QAction>("casdf1")->trigger();
    QCOMPARE(w.menu().openCategory(), -1);
    QVERIFY(!w.menu().panel(1)->isVisible());
    w.menu().close();

    // Without a remembered category the flag stays set and has no effect.
    Window fresh;
    fresh.addVideo();
    QTest::mousePress(fresh.form->profile_bar, Qt::LeftButton);
    QCOMPARE(fresh.menu().openCategory(), -1);
    QVERIFY(fresh.menu().AutoOpenCategory);
    fresh.menu().close();
}

void ProfileMenuTest::itemsHaveTheirSizesAndColours() {
    Window w("[LastClick]\nRoot=R2\nSubitem=1\n");
    w.addVideo();
    QTest::mousePress(w.form->profile_bar, Qt::LeftButton);
    QCOMPARE(w.menu().openCategory(), 2);
    for (int n = 0; n < kMenuRoots; ++n) {
        // Position -1 stands for the category itself, 0 and up for the profiles within it.
        QCOMPARE(w.menu().itemRect(n, -1).size(), QSize(130, 25));
    }
    QWidget* sub = w.menu().panel(1);
    int position = 0;
    // An empty rectangle marks the end of the rows, so position finishes as the number of rows
    // measured.
    for (QRect r = w.menu().itemRect(2, 0); !r.isEmpty(); r = w.menu().itemRect(2, ++position)) {
        QCOMPARE(r.width(), 380);
        // Heights run 27, 44, 61 and so on, in steps of 17. The second condition is needed because
        // a height of 10 would give -17, which also leaves no remainder.
        QVERIFY2((r.height() - 27) % 17 == 0 && r.height() >= 27,
                 qPrintable(QString::number(r.height())));
    }
    // The colour checks below use rows 1 and 2, so at least three rows must be there.
    QVERIFY(position > 2);

    const QColor openRoot =
        pixel(w.menu().panel(0), w.menu().itemRect(2, -1).topRight() + QPoint(-3, 3));
    QCOMPARE(openRoot, QColor(40, 118, 212));
    const QColor closedRoot =
        pixel(w.menu().panel(0), w.menu().itemRect(1, -1).topRight() + QPoint(-3, 3));
    QCOMPARE(closedRoot, QColor(248, 248, 248));
    // The remembered item is marked; the others are plain; the strip stays light.
    const QRect remembered = w.menu().itemRect(2, 1);
    QCOMPARE(pixel(sub, remembered.bottomRight() + QPoint(-3, -2)), QColor(40, 118, 212));
    QCOMPARE(pixel(sub, remembered.topLeft() + QPoint(38, 2)), QColor(248, 248, 248));
    const QRect plain = w.menu().itemRect(2, 2);
    QCOMPARE(pixel(sub, plain.bottomRight() + QPoint(-3, -2)), QColor(248, 248, 248));
    // Under the pointer an item turns grey-blue, and the remembered one too.
    QTest::mouseMove(sub, sub->mapFromGlobal(remembered.center()));
    QCOMPARE(pixel(sub, remembered.bottomRight() + QPoint(-3, -2)), QColor(199, 211, 216));

    if (const QString path = qEnvironmentVariable("MOVARA_MENU_SCREENSHOT"); !path.isEmpty()) {
        QWidget* top = w.menu().panel(0);
        // The smallest rectangle around both panels; subtracting its corner turns screen positions
        // into image positions. If the panels start at x 400 and 532, they are drawn at 0 and 132.
        const QRect both = top->geometry().united(sub->geometry());
        QImage shot(both.size(), QImage::Format_RGB32);
        shot.fill(QColor(90, 90, 90));
        QPainter p(&shot);
        p.drawPixmap(top->pos() - both.topLeft(), top->grab());
        p.drawPixmap(sub->pos() - both.topLeft(), sub->grab());
        // The painter has to let go of the image before it is saved.
        p.end();
        QVERIFY(shot.save(path));
    }
    w.menu().close();
}

void ProfileMenuTest::choosingAppliesAndRemembers() {
    Window w;
    w.addVideo();
    w.find<QAction>("casdf1")->trigger();
    w.menu().openCategory(2);
    const auto& table = w.state.profiles.ProfileTable;
    // The second video profile of "PSP Video".
    const int chosen = [&] {
        int seen = 0;
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].Category == 2 && ++seen == 2) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }();
    QVERIFY(chosen >= 0);
    w.clickItem(2, 1);
    QVERIFY(!w.menu().isOpen());
    const TTree& job = w.program->jobList().tree().root(0)->record;
    QCOMPARE(job.ProfileIndex, chosen);
    QCOMPARE(w.state.profiles.DefaultProfile, chosen);
    QCOMPARE(w.form->profile_bar->caption(),
             QString::fromStdString(strip_ampersands(table[chosen].Name)));
    // The category and row are remembered as the menu shows them, while the recent entry holds the
    // index into the profile table.
    QCOMPARE(w.settings().text(keys::Root), std::string("R2"));
    QCOMPARE(w.settings().integer(keys::Subitem), 1);
    QCOMPARE(w.settings().integer(keys::Recent(1)), chosen);
    QVERIFY(w.find<QPushButton>("Button_set")->isEnabled());
    QVERIFY(w.find<QAction>("ProfileSettings1")->isEnabled());

    // Next time it is under "Recent".
    w.find<QAction>("casdf1")->trigger();
    w.menu().openCategory(0);
    // One choice so far means exactly one recent row: row 0 exists and row 1 does not.
    QVERIFY(!w.menu().itemRect(0, 0).isEmpty());
    QVERIFY(w.menu().itemRect(0, 1).isEmpty());
    w.menu().close();
}

void ProfileMenuTest::theReleaseOfTheOpeningPressChoosesNothing() {
    Window w("[LastClick]\nRoot=R2\nSubitem=0\n");
    w.addVideo();
    const int before = w.program->jobList().tree().root(0)->record.ProfileIndex;
    QTest::mousePress(w.form->profile_bar, Qt::LeftButton);
    QVERIFY(w.menu().panel(1)->isVisible());
    // The release lands on an item of the unfolded category without a move.
    QWidget* sub = w.menu().panel(1);
    // Row 2 is not the remembered row 0, so a choice made by mistake would show as a changed
    // profile.
    QTest::mouseRelease(sub, Qt::LeftButton, {},
                        sub->mapFromGlobal(w.menu().itemRect(2, 2).center()));
    QVERIFY(w.menu().isOpen());
    QCOMPARE(w.program->jobList().tree().root(0)->record.ProfileIndex, before);
    w.menu().close();
}

void ProfileMenuTest::anAmpersandShowsOnlyOnceChosen() {
    const std::string user = "[Save_1]\nIndex=0\nName=Tom & Jerry\ncategoryid=4\nWidth=320\n"
                             "Height=240\nVideo_Bitrate=500000\nFrame_Rate=25\n"
                             "Sample_Rate=44100\nAudio_Bitrate=128000\nChannels=2\n";
    // The user profile follows the built-ins; make it the default.
    Window probe("", user);
    // A first program is started just to learn the index: the user profile is the last in the
    // table, so a table of 101 entries gives 100.
    const int index = static_cast<int>(probe.state.profiles.ProfileTable.size()) - 1;
    Window w("[ProFiles]\nDefault=" + std::to_string(index) + "\n", user);
    QCOMPARE(w.form->profile_bar->caption(), QString("Tom & Jerry"));
    w.addVideo();
    // Another profile first, so that choosing it changes the default.
    w.find<QAction>("casdf1")->trigger();
    w.menu().openCategory(4);
    w.clickItem(4, 0);
    // Only the ampersand is dropped, so the spaces on either side of it both remain. Before the
    // choice the caption showed the name as it was saved.
    QCOMPARE(w.form->profile_bar->caption(), QString("Tom  Jerry"));
    QCOMPARE(w.program->jobList().tree().root(0)->record.Width, 320);
}

void ProfileMenuTest::savedProfilesAppearUnderUserDefined() {
    Window w;
    w.addVideo();
    // Two saves in one run; each item applies the profile whose name it shows.
    for (const char* name : {"First", "Second"}) {
        // Armed before the click that brings up the name dialog, so that the dialog's own event
        // loop runs it while that click is still waiting. The name is captured by value and the
        // window by reference.
        QTimer::singleShot(0, w.savePro, [&w, name] {
            w.savePro->Edit1->setText(name);
            QTest::mouseClick(w.savePro->Button_OK, Qt::LeftButton);
        });
        w.seting->show();
        QTest::mouseClick(w.seting->bsSkinButton3, Qt::LeftButton);
        w.seting->hide();
    }
    w.find<QAction>("casdf1")->trigger();
    w.menu().openCategory(4);
    QVERIFY(!w.menu().itemRect(4, 1).isEmpty());
    QVERIFY(w.menu().itemRect(4, 2).isEmpty());
    // The newest save comes first: "Second" is row 0 and "First" is row 1.
    w.clickItem(4, 1);
    const TTree& job = w.program->jobList().tree().root(0)->record;
    QCOMPARE(job.ProfileName, std::string("First"));
    // The job carries both a name and an index, and the two must agree; an index that pointed at a
    // neighbour would pass the check on the name alone.
    QCOMPARE(w.state.profiles.ProfileTable[job.ProfileIndex].Name, std::string("First"));
    w.find<QAction>("casdf1")->trigger();
    w.menu().openCategory(4);
    w.clickItem(4, 0);
    QCOMPARE(w.program->jobList().tree().root(0)->record.ProfileName, std::string("Second"));
}

void ProfileMenuTest::keysMoveAndTypingFinds() {
    Window w("[LastClick]\nRoot=R2\nSubitem=1\n");
    w.addVideo();
    PROMenu& menu = w.menu();
    // With the clock standing still, a slow run cannot split the typed name into separate
    // searches.
    menu.typingClock = [] { return int64_t{5000}; }; // every key within the same second
    // Both start at -1, which no chosen item has, so a signal that never came is noticed at the
    // end.
    int chosenRoot = -1;
    int chosenRow = -1;
    connect(&menu, &PROMenu::itemChosen, this, [&](int root, int row) {
        chosenRoot = root;
        chosenRow = row;
    });
    w.find<QAction>("casdf1")->trigger();
    QWidget* keys = menu.panel(0); // the pop-up has the keys
    const auto press = [&](Qt::Key key) { QTest::keyClick(keys, key); };

    // Down to "PSP Video", Right into it: Home, End, and the page keys within it.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QCOMPARE(menu.openCategory(), 2);
    press(Qt::Key_Right);
    // Going in by key starts at the top row, not at the remembered row 1.
    QCOMPARE(menu.selectedRow(1), 0);
    press(Qt::Key_End);
    QCOMPARE(menu.selectedRow(1), menu.rowCount(1) - 1);
    QVERIFY(!menu.itemRect(2, menu.selectedRow(1)).isEmpty()); // scrolled into view
    press(Qt::Key_Home);
    QCOMPARE(menu.selectedRow(1), 0);
    press(Qt::Key_PageDown);
    const int foot = menu.selectedRow(1);
    QVERIFY(foot > 0);
    press(Qt::Key_PageUp);
    QCOMPARE(menu.selectedRow(1), 0);

    // The keyboard's row is the strong one; the remembered row steps back.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QWidget* sub = menu.panel(1);
    const QRect moving = menu.itemRect(2, 2);
    const QRect remembered = menu.itemRect(2, 1);
    QCOMPARE(pixel(sub, moving.bottomRight() + QPoint(-3, -2)), QColor(40, 118, 212));
    QCOMPARE(pixel(sub, remembered.bottomRight() + QPoint(-3, -2)), QColor(199, 211, 216));

    // Left from the first column goes back to the categories.
    press(Qt::Key_Left);
    // -1 means that the column has no selected row; the selection is back on the category that was
    // left.
    QCOMPARE(menu.selectedRow(1), -1);
    QCOMPARE(menu.selectedRow(0), 2);

    // Typing finds a name in whichever category holds it.
    QTest::keyClicks(keys, QStringLiteral("hevc mkv (h.265 4k"));
    // Rules out both -1, nothing open, and category 0, the recent profiles, which are empty in a
    // new folder.
    QVERIFY(menu.openCategory() >= 1);
    // The beginning of a name is enough and upper or lower case does not matter; spaces, the
    // bracket and the dot count as part of the search.
    QCOMPARE(menu.rowName(1, menu.selectedRow(1)), QStringLiteral("HEVC MKV (H.265 4K 2160p)"));
    QVERIFY(!menu.itemRect(menu.openCategory(), menu.selectedRow(1)).isEmpty());
    // Noted before Return, which closes the menu, so that the signal can be compared with what was
    // selected.
    const int found = menu.openCategory();
    const int row = menu.selectedRow(1);
    press(Qt::Key_Return);
    QVERIFY(!menu.isOpen());
    QCOMPARE(chosenRoot, found);
    QCOMPARE(chosenRow, row);
}

// Supplies main with a QApplication, which the widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(ProfileMenuTest)
#include "profile_menu_test.moc"
