// The program by keyboard alone: the shortcuts reach their commands only while those
// are enabled, buttons take Enter, the focus starts where work starts and comes back
// to the control that opened a window, and a merge of three files is done with keys.

#include "app/job_list_controller.h"
#include "jobs/job_list_menus.h"
#include "preview/preview_pane.h"
#include "support/adding.h"
#include "support/whole_program.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace movara;

namespace {

// Ready for keys: shown, active, the focus in the window.
bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Presses `key` where the keyboard is, as the window system delivers it: to an open
// menu, else to the focused control.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr) {
        target = QApplication::focusWidget();
    }
    if (target == nullptr) {
        target = QApplication::activeWindow();
    }
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Presses `key` on the control that has the focus in `window`.
void pressIn(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Tab in `window` until `target` has the focus there, at most `limit` times.
bool tabTo(QWidget* window, QWidget* target, int limit = 20) {
    for (int i = 0; i < limit && window->focusWidget() != target; ++i) {
        pressIn(window, Qt::Key_Tab);
    }
    return window->focusWidget() == target;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void shortcutsReachEnabledCommands_data();
    void shortcutsReachEnabledCommands();
    void menusShowMnemonicsAndKeys();
    void theFocusStartsOnTheWork();
    void buttonsTakeEnterAndMenusOpenByKey();
    void aClosedWindowGivesTheFocusBack();
    void spacePlaysOnTheDisplay();
    void mergeThreeFilesByKeys();
};

void KeyboardTest::shortcutsReachEnabledCommands_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("withoutJobs"); // reached while the list is empty
    QTest::newRow("Ctrl+O adds files")
        << int(Qt::Key_O) << int(Qt::ControlModifier) << "N1231" << true;
    QTest::newRow("Delete removes") << int(Qt::Key_Delete) << 0 << "Remove2" << false;
    QTest::newRow("Ctrl+A selects all")
        << int(Qt::Key_A) << int(Qt::ControlModifier) << "SelectAll1" << false;
    QTest::newRow("Ctrl+Return starts")
        << int(Qt::Key_Return) << int(Qt::ControlModifier) << "StartConversion1" << false;
    QTest::newRow("Ctrl+Enter starts")
        << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << "StartConversion1"
        << false;
    QTest::newRow("F1 opens the help") << int(Qt::Key_F1) << 0 << "Help2" << true;
    QTest::newRow("Ctrl+Q ends") << int(Qt::Key_Q) << int(Qt::ControlModifier) << "Exit1" << true;
}

void KeyboardTest::shortcutsReachEnabledCommands() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, action);
    QFETCH(bool, withoutJobs);
    test::WholeProgram p;
    auto* command = p.form->findChild<QAction*>(action);
    QVERIFY(command != nullptr);
    // Only the key's way to the command is looked at here: what the command does is
    // the business of its own tests (and would open dialogs or end the window).
    QObject::disconnect(command, &QAction::triggered, nullptr, nullptr);
    QSignalSpy reached(command, &QAction::triggered);
    QVERIFY(activate(p.form));

    press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(reached.size(), withoutJobs ? 1 : 0);

    test::add_files(p.program->jobList(), {test::fixture_file("clip_640x360.mp4")});
    p.program->jobList().updateEnabling();
    p.form->Tree1->setFocus();
    QVERIFY(command->isEnabled());
    press(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(reached.size(), withoutJobs ? 2 : 1);
}

void KeyboardTest::menusShowMnemonicsAndKeys() {
    test::WholeProgram p;
    // Each caption is the command's own with one letter marked; no two items of a
    // menu share the letter; the assistive reading is the caption without the mark.
    QStringList titles;
    for (QAction* title : p.form->MainMenu->actions()) {
        titles << title->text();
        QList<QMenu*> menus{title->menu()};
        while (!menus.isEmpty()) {
            QMenu* menu = menus.takeFirst();
            QSet<QChar> letters;
            for (QAction* item : menu->actions()) {
                if (item->isSeparator()) {
                    continue;
                }
                const QString text = item->text();
                QCOMPARE(text.count(QLatin1Char('&')), 1);
                const QChar letter = text.at(text.indexOf(QLatin1Char('&')) + 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(text));
                letters.insert(letter);
                if (item->menu() != nullptr) {
                    menus << item->menu();
                }
            }
        }
    }
    QCOMPARE(titles, QStringList({"&File", "&Edit", "&Tools", "&Actions", "&Help"}));
    const struct {
        const char* action;
        const char* caption;
        QKeySequence keys;
    } items[] = {
        {"N1231", "Add Files", QKeySequence::Open},
        {"Remove2", "Remove", QKeySequence::Delete},
        {"SelectAll1", "Select All", QKeySequence::SelectAll},
        {"StartConversion1", "Start Conversion", QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {"Help2", "Help", QKeySequence::HelpContents},
        {"Exit1", "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"N5671", "Preferences...", QKeySequence()},
        {"ExitandOpenDestinaltionFolder1", "Exit and Open Destination Folder", QKeySequence()}};
    for (const auto& item : items) {
        auto* action = p.form->findChild<QAction*>(item.action);
        QVERIFY(action != nullptr);
        QCOMPARE(QString(action->text()).remove(QLatin1Char('&')), QString(item.caption));
        QCOMPARE(action->shortcut(), item.keys);
        QMenu* menu = nullptr;
        for (QObject* w : action->associatedObjects()) {
            menu = menu != nullptr ? menu : qobject_cast<QMenu*>(w);
        }
        QVERIFY(menu != nullptr);
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(reading != nullptr);
        bool read = false;
        for (int i = 0; i < reading->childCount(); ++i) {
            read = read || reading->child(i)->text(QAccessible::Name) == item.caption;
        }
        QVERIFY2(read, item.caption);
    }
}

void KeyboardTest::theFocusStartsOnTheWork() {
    test::WholeProgram p;
    QVERIFY(activate(p.form));
    QCOMPARE(QApplication::focusWidget(), p.form->KivButton_add);
    test::add_files(p.program->jobList(), {test::fixture_file("clip_640x360.mp4")});
    QCOMPARE(QApplication::focusWidget(), p.form->Tree1);
    p.form->findChild<QAction*>("Clear1")->trigger();
    QCOMPARE(QApplication::focusWidget(), p.form->KivButton_add);
}

void KeyboardTest::buttonsTakeEnterAndMenusOpenByKey() {
    test::WholeProgram p;
    test::add_files(p.program->jobList(), {test::fixture_file("clip_640x360.mp4")});
    QVERIFY(activate(p.form));
    // Enter on a text button of the main window presses it.
    p.form->bsSkinButton1->setFocus();
    press(Qt::Key_Return);
    QCOMPARE(p.desktop.locals.size(), std::size_t{1});

    // F10 opens the first menu; Esc closes it.
    p.form->Tree1->setFocus();
    press(Qt::Key_F10);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QCOMPARE(p.form->MainMenu->activeAction(), p.form->MainMenu->actions().first());
    press(Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);

    // Shift+F10 on the list opens its context menu.
    p.form->Tree1->setFocus();
    press(Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QCOMPARE(QApplication::activePopupWidget(), p.program->jobList().popup().menu);
    press(Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
}

void KeyboardTest::aClosedWindowGivesTheFocusBack() {
    test::WholeProgram p;
    test::add_files(p.program->jobList(), {test::fixture_file("clip_640x360.mp4")});
    QVERIFY(activate(p.form));
    p.form->Button_Crop->setFocus();
    bool shown = false;
    QTimer::singleShot(0, p.windows().crop.get(), [&] {
        shown = QTest::qWaitForWindowExposed(p.windows().crop.get());
        p.windows().crop->reject();
    });
    press(Qt::Key_Return);
    QVERIFY(shown);
    // The window's focus: the window system gives the activation back on its own.
    QTRY_COMPARE(p.form->focusWidget(), p.form->Button_Crop);

    // An opener that went meanwhile hands the focus to the list.
    p.form->Tree1->setFocus();
    QTimer::singleShot(0, p.windows().about.get(), [&] {
        shown = QTest::qWaitForWindowExposed(p.windows().about.get());
        p.form->Tree1->hide();
        p.windows().about->reject();
    });
    shown = false;
    p.form->findChild<QAction*>("About1")->trigger();
    QVERIFY(shown);
    p.form->Tree1->show();
    QTRY_COMPARE(p.form->focusWidget(), p.form->Tree1);
}

void KeyboardTest::spacePlaysOnTheDisplay() {
    test::WholeProgram p;
    test::add_files(p.program->jobList(), {test::fixture_file("clip_640x360.mp4")});
    QVERIFY(activate(p.form));
    PreviewPane& pane = *p.form->previewPane;
    QVERIFY(pane.KivButton_play->isEnabled());
    pane.Panel1->setFocus();
    press(Qt::Key_Space);
    QTRY_VERIFY(pane.KivButton_pause->isEnabled()); // playing
    press(Qt::Key_Space);
    QTRY_VERIFY(!pane.KivButton_pause->isEnabled()); // paused
    QVERIFY(pane.KivButton_play->isEnabled());
    // On the list Space stays the check box's.
    p.form->Tree1->setFocus();
    QAbstractItemModel* model = p.form->Tree1->model();
    p.form->Tree1->setCurrentIndex(model->index(0, 0));
    const QVariant before = model->index(0, 0).data(Qt::CheckStateRole);
    press(Qt::Key_Space);
    QVERIFY(model->index(0, 0).data(Qt::CheckStateRole) != before);
    QVERIFY(!pane.KivButton_pause->isEnabled());
    pane.KivButton_stop->click();
}

void KeyboardTest::mergeThreeFilesByKeys() {
    test::WholeProgram p;
    test::add_files(p.program->jobList(),
                    {test::fixture_file("clip_640x360.mp4"), test::fixture_file("clip_ntsc.avi"),
                     test::fixture_file("clip_silent.mkv")});
    p.program->jobList().updateEnabling();
    QVERIFY(activate(p.form));
    QCOMPARE(QApplication::focusWidget(), p.form->Tree1);

    TForm_Merge& merge = *p.windows().merge;
    QStringList steps; // what failed inside the editor, which runs in its own loop
    const auto inTheEditor = [&] {
        // The keys go to the editor's own focus: the offscreen platform gives the
        // activation back to the main window when the menu closes, where a window
        // manager leaves it with the modal window.
        if (!QTest::qWaitForWindowExposed(&merge)) {
            steps << "the editor did not come up";
            merge.reject();
            return;
        }
        if (merge.focusWidget() != merge.ListBox1) {
            steps << "the focus did not start on the files";
        }
        pressIn(&merge, Qt::Key_A, Qt::ControlModifier);
        if (merge.ListBox1->selectedItems().size() != 3) {
            steps << "Ctrl+A did not select the three files";
        }
        pressIn(&merge, Qt::Key_Tab);
        if (merge.focusWidget() != merge.button_merge || !merge.button_merge->isEnabled()) {
            steps << "Tab did not reach an enabled Merge";
        }
        pressIn(&merge, Qt::Key_Return);
        if (merge.ListBox2->count() != 1 || merge.ListBox3->count() != 3) {
            steps << "Enter on Merge did not merge";
        }
        if (!tabTo(&merge, merge.Button_OK)) {
            steps << "Tab did not reach OK";
        }
        pressIn(&merge, Qt::Key_Return);
        if (merge.isVisible()) {
            steps << "Enter on OK did not close the editor";
            merge.reject();
        }
    };
    // Alt+T opens Tools; M is its Merge.
    press(Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTimer::singleShot(0, &merge, inTheEditor);
    press(Qt::Key_M);
    QVERIFY2(steps.isEmpty(), qPrintable(steps.join("; ")));
    QVERIFY(!merge.isVisible());
    QAbstractItemModel* model = p.form->Tree1->model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Merged Item 1"));
    QCOMPARE(model->rowCount(model->index(0, 0)), 3);
    QTRY_COMPARE(p.form->focusWidget(), p.form->Tree1);
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
