// The job list's plain widgets: the tree's pop-up menu, applying the computed enabled
// states to the controls they name, and a combo box bound to a settings box model.

#include "jobs/job_list_menus.h"
#include "jobs/selection_rules.h"
#include "profiles/combo_binding.h"
#include "profiles/combo_model.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <iterator>
#include <memory>

using namespace movara;

// Checks three separate pieces that join plain rules and models to Qt widgets. Menu actions and
// enabled states are matched by name, so the tests compare object names as well as texts. For the
// combo box, control runs both ways: a change in the model shows in the box, and a user's pick in
// the box reaches the model, without a program change coming back as a pick.
class JobListWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void popupMenuItems();
    void enablingReachesButtonsAndActions();
    void comboBoxMirrorsItsModel();
    void programChangesAreNotTakenAsChoices();
};

void JobListWidgetsTest::popupMenuItems() {
    QWidget window;
    const TreePopupActions popup = createTreePopupMenu(&window);
    QMenu* menu = popup.menu;
    QCOMPARE(menu->objectName(), QString("TreePopupMenu"));
    const QList<QAction*> actions = menu->actions();
    // The order is the order in the menu. A pair of empty strings marks a separator, so the eleven
    // entries are nine named items and two separators.
    const char* expected[][2] = {{"ChangeProfile1", "Change Profile"},
                                 {"Effect1", "Add Effect"},
                                 {"AddClip1", "Add Clip"},
                                 {"AddCrop1", "Add Crop"},
                                 {"", ""},
                                 {"Remove1", "Remove"},
                                 {"Clear2", "Clear"},
                                 {"CheckAll2", "Check All"},
                                 {"UncheckAll2", "Uncheck All"},
                                 {"", ""},
                                 {"INFO1", "Information"}};
    QCOMPARE(actions.size(), 11);
    for (int i = 0; i < 11; ++i) {
        const bool separator = expected[i][0][0] == '\0';
        QCOMPARE(actions[i]->isSeparator(), separator);
        if (!separator) {
            QCOMPARE(actions[i]->objectName(), QString(expected[i][0]));
            QCOMPARE(actions[i]->text(), QString(expected[i][1]));
        }
    }
    // Every item the rules compute for the menu has its action, held by name.
    const QAction* held[] = {popup.ChangeProfile1, popup.Effect1,     popup.AddClip1,
                             popup.AddCrop1,       popup.Remove1,     popup.Clear2,
                             popup.CheckAll2,      popup.UncheckAll2, popup.INFO1};
    const auto items = PopupEnabling().items();
    // Equal sizes are settled before the loop, which uses one index for both; a rule added without
    // an action here stops the test at this point.
    QCOMPARE(items.size(), std::size(held));
    for (std::size_t i = 0; i < items.size(); ++i) {
        QVERIFY2(held[i] != nullptr, items[i].first);
        QCOMPARE(held[i]->objectName(), QString(items[i].first));
    }
}

void JobListWidgetsTest::enablingReachesButtonsAndActions() {
    QWidget window;
    auto* remove = new QPushButton(&window);
    auto* run = new QPushButton(&window);
    // Starts disabled, so finding it enabled later is the work of applyEnabling(). The remove
    // button and the Clear action start enabled, as Qt creates them, and test the opposite
    // direction.
    run->setEnabled(false);
    auto* edit = new QMenu(&window);
    QAction* clear = edit->addAction("Clear");
    const TreePopupActions popup = createTreePopupMenu(&window);
    CommandControls controls;
    controls.KivButton_remove = remove;
    controls.KivButton_RUN = run;
    controls.Clear1 = clear;
    controls.CheckAll2 = popup.CheckAll2;
    controls.UncheckAll2 = popup.UncheckAll2;

    // Controls the window does not have stay null and are passed over.
    CommandEnabling e;
    e.KivButton_RUN = true;
    e.CheckAll2 = true;
    // controls has no Merge1 set, so this true value has nothing to act on and must not lead to a
    // null pointer being used.
    e.Merge1 = true;
    applyEnabling(e, controls);
    QVERIFY(!remove->isEnabled());
    QVERIFY(run->isEnabled());
    QVERIFY(!clear->isEnabled());
    QVERIFY(popup.CheckAll2->isEnabled());
    QVERIFY(!popup.UncheckAll2->isEnabled());

    PopupEnabling p;
    p.INFO1 = true;
    // The second set of rules acts on the same popup actions and overrides the first: CheckAll2
    // was enabled above, and is disabled again because p leaves it false.
    applyEnabling(p, popup);
    QVERIFY(popup.INFO1->isEnabled());
    QVERIFY(!popup.Remove1->isEnabled());
    QVERIFY(!popup.CheckAll2->isEnabled());
}

void JobListWidgetsTest::comboBoxMirrorsItsModel() {
    ComboModel model("Video_size");
    QComboBox box;
    model.set_items({"320*240", "640*480"});
    // The items were set before binding, so the box has to take over the model's present contents
    // and not just later changes.
    bindComboBox(&box, model);
    QCOMPARE(box.count(), 2);
    // A QComboBox selects its first item by itself when items are added to an empty box; the
    // binding has to keep the model's "nothing selected" instead.
    QCOMPARE(box.currentIndex(), -1);

    model.select_text("640*480");
    QCOMPARE(box.currentIndex(), 1);
    QCOMPARE(box.currentText(), QString("640*480"));

    // No item matches: nothing selected, the last text still shown.
    model.set_items({"1280*720"});
    model.select_text("640*480");
    QCOMPARE(box.count(), 1);
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.placeholderText(), QString("640*480"));

    model.clear();
    QCOMPARE(box.count(), 0);
    // Clearing drops the leftover text as well, or the box would go on showing "640*480" with no
    // items.
    QCOMPARE(box.placeholderText(), QString());
}

void JobListWidgetsTest::programChangesAreNotTakenAsChoices() {
    ComboModel model("audio_quality");
    int handled = 0;
    // Set before the binding is made, so the counts below also show that bindComboBox() leaves the
    // model's own handler working.
    model.on_change = [&] { ++handled; };
    // Held by pointer so that the box can be destroyed before the model at the end of the test.
    auto box = std::make_unique<QComboBox>();
    bindComboBox(box.get(), model);
    model.set_items({"64 kbps", "96 kbps", "128 kbps"});
    model.select_index(0);
    QCOMPARE(handled, 1); // the model's own change event
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    // QComboBox emits activated for a user's choice and not for a change made by code, which is
    // what separates the two cases here.
    QSignalSpy choices(box.get(), &QComboBox::activated);
    box->setFocus();
    // Moves from index 0 to 1. The box reports the choice, the model follows, and its handler runs
    // once, taking handled from 1 to 2.
    QTest::keyClick(box.get(), Qt::Key_Down); // the user picks the next item
    QCOMPARE(model.index(), 1);
    QCOMPARE(model.text(), std::string("96 kbps"));
    QCOMPARE(handled, 2);

    QCOMPARE(choices.count(), 1);

    model.select_index(2); // the program: mirrored, not sent back as a choice
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(choices.count(), 1);
    // The model's handler still runs for a change by the program, once and not twice, so nothing
    // was echoed back from the box.
    QCOMPARE(handled, 3);

    // A box that is gone is no longer mirrored.
    box.reset();
    // With the box destroyed, a binding still in force would reach a dangling pointer here; the
    // model has to go on working alone.
    model.select_index(0);
    QCOMPARE(model.index(), 0);
}

QTEST_MAIN(JobListWidgetsTest)
#include "job_list_widgets_test.moc"
