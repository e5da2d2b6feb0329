// The job list's plain widgets: the tree's pop-up menu, applying the computed enabled
// states by control name, and a combo box bound to a settings box model.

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

#include <memory>

using namespace movara;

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
    QMenu* menu = createTreePopupMenu(&window);
    QCOMPARE(menu->objectName(), QString("TreePopupMenu"));
    const QList<QAction*> actions = menu->actions();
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
    // Every item the rules compute for the menu has its action.
    for (const auto& [name, on] : PopupEnabling().items()) {
        QVERIFY2(menu->findChild<QAction*>(name) != nullptr, name);
    }
}

void JobListWidgetsTest::enablingReachesButtonsAndActions() {
    QWidget window;
    auto* remove = new QPushButton(&window);
    remove->setObjectName("KivButton_remove");
    auto* run = new QPushButton(&window);
    run->setObjectName("KivButton_RUN");
    run->setEnabled(false);
    auto* edit = new QMenu(&window);
    QAction* clear = edit->addAction("Clear");
    clear->setObjectName("Clear1");
    QMenu* popup = createTreePopupMenu(&window);

    CommandEnabling e;
    e.KivButton_RUN = true;
    e.CheckAll2 = true;
    applyEnabling(&window, e.items());
    QVERIFY(!remove->isEnabled());
    QVERIFY(run->isEnabled());
    QVERIFY(!clear->isEnabled());
    QVERIFY(popup->findChild<QAction*>("CheckAll2")->isEnabled());
    QVERIFY(!popup->findChild<QAction*>("UncheckAll2")->isEnabled());

    PopupEnabling p;
    p.INFO1 = true;
    applyEnabling(&window, p.items());
    QVERIFY(popup->findChild<QAction*>("INFO1")->isEnabled());
    QVERIFY(!popup->findChild<QAction*>("Remove1")->isEnabled());
}

void JobListWidgetsTest::comboBoxMirrorsItsModel() {
    ComboModel model("Video_size");
    QComboBox box;
    model.set_items({"320*240", "640*480"});
    bindComboBox(&box, model);
    QCOMPARE(box.count(), 2);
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
    QCOMPARE(box.placeholderText(), QString());
}

void JobListWidgetsTest::programChangesAreNotTakenAsChoices() {
    ComboModel model("audio_quality");
    int handled = 0;
    model.on_change = [&] { ++handled; };
    auto box = std::make_unique<QComboBox>();
    bindComboBox(box.get(), model);
    model.set_items({"64 kbps", "96 kbps", "128 kbps"});
    model.select_index(0);
    QCOMPARE(handled, 1); // the model's own change event
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    QSignalSpy choices(box.get(), &QComboBox::activated);
    box->setFocus();
    QTest::keyClick(box.get(), Qt::Key_Down); // the user picks the next item
    QCOMPARE(model.index(), 1);
    QCOMPARE(model.text(), std::string("96 kbps"));
    QCOMPARE(handled, 2);

    QCOMPARE(choices.count(), 1);

    model.select_index(2); // the program: mirrored, not sent back as a choice
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(choices.count(), 1);
    QCOMPARE(handled, 3);

    // A box that is gone is no longer mirrored.
    box.reset();
    model.select_index(0);
    QCOMPARE(model.index(), 0);
}

QTEST_MAIN(JobListWidgetsTest)
#include "job_list_widgets_test.moc"
