// The crop editor on generated clips: its controls and keyboard order, the first
// opening, typing and dragging with the right picture following, the live preview
// looping, OK storing source pixels, and Cancel, Esc or closing leaving the job as it
// was. Then the main window's side: "Crop" opens it and OK adds the "Crop" branch,
// whose check box switches the crop off and on.

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/program.h"
#include "base/app_state.h"
#include "editing/crop_editor.h"
#include "editing/picture_rect_view.h"
#include "jobs/job_tree.h"
#include "media/media_api.h"
#include "platform/media_library.h"
#include "support/adding.h"
#include "support/program_stand_ins.h"
#include "support/test_env.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace movara;
namespace fs = std::filesystem;

class CropEditorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void controlsStandInTheirPlaces();
    void firstOpeningShowsTheWholeFrame();
    void leavingWithoutOkChangesNothing_data();
    void leavingWithoutOkChangesNothing();
    void typedEdgesWithTabAndEnter();
    void draggingStaysInThePictureAndThePreviewFollows();
    void thePreviewLoops();
    void typingSurvivesTheLivePreview();
    void aFileWithoutVideoClosesAtOnce();
    void theMainWindowsCropCommand();

private:
    // Opens the editor on `job` with `file` and runs `act` once the video is open;
    // returns what edit() returned.
    bool run(TTree& job, const std::string& file, const std::function<void()>& act);
    bool run(TTree& job, const std::function<void()>& act) { return run(job, clip_, act); }

    MediaLibrary library_;
    std::unique_ptr<TForm_crop> form_;
    std::string clip_;
};

void CropEditorTest::initTestCase() {
    QVERIFY2(library_.load((test::program_dir() / "LibAV").string()), library_.error().c_str());
    form_ = std::make_unique<TForm_crop>();
    form_->attach(library_.api());
    clip_ = test::fixture("clip_640x360.mp4").string();
}

void CropEditorTest::cleanupTestCase() {
    form_.reset();
}

bool CropEditorTest::run(TTree& job, const std::string& file, const std::function<void()>& act) {
    TForm_crop& form = *form_;
    QTimer::singleShot(0, &form, [&] {
        if (!QTest::qWaitFor([&] { return form.opened() || !form.isVisible(); }, 20000)) {
            form.reject(); // never hang the suite; the checks below then fail
            return;
        }
        if (form.isVisible()) {
            form.activateWindow();
            // Keys go to the fields whether or not the platform activates windows.
            static_cast<void>(QTest::qWaitForWindowActive(&form, 5000));
            act();
        }
    });
    return form.edit(job, file);
}

void CropEditorTest::controlsStandInTheirPlaces() {
    TForm_crop& form = *form_;
    QCOMPARE(form.windowTitle(), QStringLiteral("Crop"));
    QCOMPARE(form.size(), QSize(615, 365));
    QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(form.Image32->geometry(), QRect(7, 8, 280, 209));
    QCOMPARE(form.Image->geometry(), QRect(327, 8, 280, 209));
    QCOMPARE(form.Timer1->interval(), 50);
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(form.PREVIEW_CHECK->isChecked());
    QCOMPARE(form.PREVIEW_CHECK->text(), QStringLiteral("Preview"));
    const char* captions[] = {"Left:", "Right:", "Top:", "Bottom:"};
    const QSpinBox* edits[] = {form.edit1, form.edit2, form.edit3, form.edit4};
    const char* names[] = {"edit1", "edit2", "edit3", "edit4"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(form.labels[i]->text(), QString::fromLatin1(captions[i]));
        QCOMPARE(form.labels[i]->buddy(), edits[i]);
        QCOMPARE(edits[i]->objectName(), QString::fromLatin1(names[i]));
        QCOMPARE(edits[i]->minimum(), 0);
        QCOMPARE(edits[i]->singleStep(), 1);
    }
    QCOMPARE(form.Label5->text(), QStringLiteral("Cropped area size:"));
    QCOMPARE(form.Label6->text(), QStringLiteral("X"));
    QVERIFY(form.edit_x->isReadOnly());
    QVERIFY(form.edit_y->isReadOnly());
    QCOMPARE(form.bsSkinButton14->text(), QStringLiteral("Default"));
    QCOMPARE(form.Button_OK->text(), QStringLiteral("OK"));
    QCOMPARE(form.button_cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(form.Button_OK->isDefault());

    // Every control has a name a screen reader can say.
    const QWidget* controls[] = {form.Image32,        form.Image,     form.PREVIEW_CHECK,
                                 form.edit1,          form.edit2,     form.edit3,
                                 form.edit4,          form.edit_x,    form.edit_y,
                                 form.bsSkinButton14, form.Button_OK, form.button_cancel};
    for (const QWidget* w : controls) {
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
    // Tab goes along the window.
    const QWidget* order[] = {
        form.PREVIEW_CHECK, form.edit1,  form.edit2,          form.edit3,     form.edit4,
        form.edit_x,        form.edit_y, form.bsSkinButton14, form.Button_OK, form.button_cancel};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        // Labels and a spin box's own line edit take no Tab of their own.
        const QWidget* next = order[i]->nextInFocusChain();
        while (next != nullptr &&
               (next->parentWidget() == order[i] || !(next->focusPolicy() & Qt::TabFocus))) {
            next = next->nextInFocusChain();
        }
        QCOMPARE(next, order[i + 1]);
    }
}

void CropEditorTest::firstOpeningShowsTheWholeFrame() {
    TTree job;
    int fields[4] = {};
    int maxima[4] = {};
    int size[2] = {};
    QSize right;
    bool timer = false;
    run(job, [&] {
        TForm_crop& form = *form_;
        const QSpinBox* edits[] = {form.edit1, form.edit2, form.edit3, form.edit4};
        for (int i = 0; i < 4; ++i) {
            fields[i] = edits[i]->value();
            maxima[i] = edits[i]->maximum();
        }
        size[0] = form.edit_x->value();
        size[1] = form.edit_y->value();
        right = form.Image->picture().size();
        timer = form.Timer1->isActive();
        form.button_cancel->click();
    });
    QCOMPARE(fields[0], 0);
    QCOMPARE(fields[1], 640);
    QCOMPARE(fields[2], 0);
    QCOMPARE(fields[3], 360);
    QCOMPARE(maxima[0], 640);
    QCOMPARE(maxima[1], 640);
    QCOMPARE(maxima[2], 360);
    QCOMPARE(maxima[3], 360);
    QCOMPARE(size[0], 640);
    QCOMPARE(size[1], 360);
    QCOMPARE(right, QSize(640, 360));
    QVERIFY(timer);                      // Preview is checked: the live preview ran
    QVERIFY(!form_->Timer1->isActive()); // and closing stopped it
}

void CropEditorTest::leavingWithoutOkChangesNothing_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close") << 2;
}

void CropEditorTest::leavingWithoutOkChangesNothing() {
    QFETCH(int, how);
    TTree job;
    job.HasCrop = true;
    job.CropLeft = 160;
    job.CropRight = 480;
    job.CropTop = 80;
    job.CropBottom = 285;
    job.CropLastLeft = 160;
    job.CropLastRight = 480;
    job.CropLastTop = 80;
    job.CropLastBottom = 285;
    job.CropViewLeft = 70;
    job.CropViewRight = 210;
    job.CropViewTop = 60;
    job.CropViewBottom = 150;
    job.CropScaleX = 640.0 / 280;
    job.CropScaleY = 360.0 / 158;
    const CropFields before = CropFields::of(job);
    RectF shownBand;
    int shownLeft = 0;
    bool changedWhileOpen = false;
    const bool ok = run(job, [&] {
        TForm_crop& form = *form_;
        shownBand = form.Image32->band();
        shownLeft = form.edit1->value();
        form.PREVIEW_CHECK->setChecked(false);
        form.edit1->setValue(20);
        form.edit4->setValue(300);
        form.bsSkinButton14->click();
        changedWhileOpen = form.edit1->value() == 20;
        if (how == 0) {
            form.button_cancel->click();
        } else if (how == 1) {
            QTest::keyClick(&form, Qt::Key_Escape);
        } else {
            form.close();
        }
    });
    QVERIFY(!ok);
    // Reopening showed the stored rectangle.
    QCOMPARE(shownBand, (RectF{70, 60, 210, 150}));
    QCOMPARE(shownLeft, 160);
    QVERIFY(changedWhileOpen);
    QVERIFY(CropFields::of(job) == before);
}

void CropEditorTest::typedEdgesWithTabAndEnter() {
    TTree job;
    QSize right;
    int left = 0;
    int bottomAfterRule = 0;
    bool tabbed = true;
    const bool ok = run(job, [&] {
        TForm_crop& form = *form_;
        form.PREVIEW_CHECK->setChecked(false); // previews only on changes from here
        form.edit1->setFocus();
        form.edit1->selectAll();
        QTest::keyClicks(form.edit1, QStringLiteral("100"));
        // Tab goes to the next field, which takes what is typed into it.
        const auto tabTo = [&](QSpinBox* from, QSpinBox* to) {
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget* focus = form.focusWidget();
            tabbed = tabbed && (focus == to || to->isAncestorOf(focus));
        };
        tabTo(form.edit1, form.edit2);
        QTest::keyClicks(form.edit2, QStringLiteral("540"));
        tabTo(form.edit2, form.edit3);
        QTest::keyClicks(form.edit3, QStringLiteral("50"));
        tabTo(form.edit3, form.edit4);
        // 54 is within 10 of Top: Bottom goes 20 below it.
        QTest::keyClicks(form.edit4, QStringLiteral("55"));
        QTest::keyClick(form.edit4, Qt::Key_Down); // commits and steps to 54
        bottomAfterRule = form.edit4->value();
        form.edit4->selectAll();
        // Outside the picture: the field refuses the last digit.
        QTest::keyClicks(form.edit4, QStringLiteral("3009"));
        left = form.edit1->value();
        QTest::keyClick(form.edit4, Qt::Key_Tab);
        right = form.Image->picture().size();
        // Enter is OK.
        form.edit4->setFocus();
        QTest::keyClick(form.edit4, Qt::Key_Return);
    });
    QVERIFY(ok);
    QVERIFY(tabbed);
    QCOMPARE(left, 100);
    QCOMPARE(bottomAfterRule, 70);
    QCOMPARE(right, QSize(440, 250));
    QCOMPARE(job.CropLeft, 100);
    QCOMPARE(job.CropRight, 540);
    QCOMPARE(job.CropTop, 50);
    QCOMPARE(job.CropBottom, 300);
    QCOMPARE(job.CropLastLeft, 100);
    QCOMPARE(job.CropLastBottom, 300);
    QVERIFY(!job.HasCrop); // the main window's part
}

void CropEditorTest::draggingStaysInThePictureAndThePreviewFollows() {
    TTree job;
    RectF afterRight;
    RectF afterTop;
    int rightField = 0;
    int width = 0;
    QSize preview;
    QImage cut;
    QImage source;
    const bool ok = run(job, [&] {
        TForm_crop& form = *form_;
        form.PREVIEW_CHECK->setChecked(false);
        PictureRectView* view = form.Image32;
        // The right edge (at 280) to 140.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(278, 100));
        QTest::mouseMove(view, QPoint(140, 100));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(140, 100));
        afterRight = view->band();
        rightField = form.edit2->value();
        width = form.edit_x->value();
        preview = form.Image->picture().size();
        // The top edge (at 25, the picture's top) up into the black band: it stays.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(70, 26));
        QTest::mouseMove(view, QPoint(70, 2));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(70, 2));
        afterTop = view->band();
        cut = form.Image->picture();
        source = view->picture();
        form.Button_OK->click();
    });
    QVERIFY(ok);
    QCOMPARE(afterRight, (RectF{0, 25, 142, 183}));
    QCOMPARE(rightField, 325); // 142 x 640 / 280, rounded
    QCOMPARE(width, 325);
    QCOMPARE(preview, QSize(325, 360));
    QCOMPARE(afterTop, (RectF{0, 25, 142, 183}));
    // The right picture is the left one's region.
    QCOMPARE(cut, source.copy(0, 0, 325, 360));
    QCOMPARE(job.CropRight, 325);
    QCOMPARE(job.CropViewRight, 142);
}

void CropEditorTest::thePreviewLoops() {
    // 2 s at 25 pictures a second: 50 pictures, two a tick, so the 25th tick is back
    // at the first picture. The ticks are the timer's handler called directly.
    TTree job;
    int ticks = 0;
    bool moved = false;
    bool rightFollows = true;
    run(job, [&] {
        TForm_crop& form = *form_;
        form.PREVIEW_CHECK->setChecked(false);
        const QImage first = form.Image32->picture();
        while (ticks < 60) {
            form.Timer1Timer();
            ++ticks;
            const QImage now = form.Image32->picture();
            rightFollows = rightFollows && form.Image->picture() == now;
            if (now == first) {
                break;
            }
            moved = true;
        }
        form.button_cancel->click();
    });
    QVERIFY(moved);
    QCOMPARE(ticks, 25);
    QVERIFY(rightFollows);
}

void CropEditorTest::typingSurvivesTheLivePreview() {
    TTree job;
    QString typed;
    int committed = 0;
    bool live = false;
    run(job, [&] {
        TForm_crop& form = *form_;
        form.PREVIEW_CHECK->setChecked(true); // the window keeps it from the last opening
        live = form.Timer1->isActive();
        form.edit3->setFocus();
        form.edit3->selectAll();
        QTest::keyClicks(form.edit3, QStringLiteral("12"));
        form.Timer1Timer(); // two ticks while the value is not yet entered
        form.Timer1Timer();
        typed = form.edit3->text();
        QTest::keyClick(form.edit3, Qt::Key_Tab);
        committed = form.model().edit(EditTop);
        form.button_cancel->click();
    });
    QVERIFY(live);
    QCOMPARE(typed, QStringLiteral("12"));
    QCOMPARE(committed, 12);
}

void CropEditorTest::aFileWithoutVideoClosesAtOnce() {
    for (const char* name : {"tone.mp3", "tone_cover.mp3"}) {
        TTree job;
        job.CropLeft = 3;
        const CropFields before = CropFields::of(job);
        bool acted = false;
        QVERIFY(!run(job, test::fixture(name).string(), [&] { acted = true; }));
        QVERIFY2(!acted, name);
        QVERIFY(CropFields::of(job) == before);
    }
}

void CropEditorTest::theMainWindowsCropCommand() {
    QTemporaryDir dir;
    const fs::path here = dir.path().toStdString();
    fs::create_directory_symlink(test::program_dir() / "LibAV", here / "LibAV");
    fs::copy_file(test::program_dir() / "format.dat", here / "format.dat");
    AppState state;
    state.paths = AppPaths::for_program_dir(here.string());
    MediaLibrary media;
    test::ProgramStandIns outside;
    Program program(state, media, outside.ports());
    QVERIFY(program.FormCreate());
    TForm1& f = program.form();
    TForm_crop& crop = *program.windows().crop;
    f.show();
    JobListController& list = program.jobList();
    test::add_files(list, {clip_, test::fixture("tone.mp3").string()});
    JobTree& tree = list.tree();
    QCOMPARE(tree.root_count(), 2);

    // Sound only: nothing to crop.
    tree.clear_selection();
    tree.select(tree.root(1));
    list.updateEnabling();
    QVERIFY(!f.Button_Crop->isEnabled());
    QVERIFY(!f.menu.Crop1->isEnabled());

    tree.clear_selection();
    tree.select(tree.root(0));
    list.updateEnabling();
    QVERIFY(f.Button_Crop->isEnabled());
    QVERIFY(f.menu.Crop1->isEnabled());
    bool shownModal = false;
    QTimer::singleShot(0, &crop, [&] {
        QVERIFY(QTest::qWaitFor([&] { return crop.opened(); }, 20000));
        // Modal: the main window takes no input meanwhile.
        shownModal = QApplication::activeModalWidget() == &crop && crop.isModal();
        crop.edit1->setValue(10);
        crop.edit2->setValue(630);
        crop.Button_OK->click();
    });
    f.Button_Crop->click();
    QVERIFY(shownModal);

    JobNode* job = tree.root(0);
    QVERIFY(job->record.HasCrop);
    QCOMPARE(job->child_count(), 1);
    JobNode* branch = job->child(0);
    QCOMPARE(branch->record.DisplayName, std::string("Crop"));
    QVERIFY(branch->selected());
    QCOMPARE(branch->child(0)->record.DisplayName, std::string("Left = 10"));
    QCOMPARE(branch->child(1)->record.DisplayName, std::string("Right   = 630"));
    QCOMPARE(branch->child(4)->record.DisplayName, std::string("Cropped area size = 620 X 360"));

    // The branch's check box in the list switches the crop off and on.
    QAbstractItemModel* model = f.Tree1->model();
    const QModelIndex jobIndex = model->index(0, 0);
    const QModelIndex cropIndex = model->index(0, 0, jobIndex);
    QCOMPARE(model->data(cropIndex).toString(), QStringLiteral("Crop"));
    QVERIFY(model->setData(cropIndex, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!job->record.HasCrop);
    QVERIFY(model->setData(cropIndex, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(job->record.HasCrop);

    // With the branch selected the command works on its job; a second crop replaces the
    // branch, and Cancel leaves the new one as it is.
    list.updateEnabling();
    QVERIFY(f.Button_Crop->isEnabled());
    QTimer::singleShot(0, &crop, [&] {
        QVERIFY(QTest::qWaitFor([&] { return crop.opened(); }, 20000));
        crop.edit3->setValue(40);
        crop.Button_OK->click();
    });
    f.menu.Crop1->trigger();
    QCOMPARE(job->child_count(), 1);
    QCOMPARE(job->child(0)->child(2)->record.DisplayName, std::string("Top = 40"));
    QTimer::singleShot(0, &crop, [&] {
        QVERIFY(QTest::qWaitFor([&] { return crop.opened(); }, 20000));
        crop.edit3->setValue(100);
        crop.button_cancel->click();
    });
    list.popup().AddCrop1->trigger();
    QCOMPARE(job->record.CropTop, 40);
    QCOMPARE(job->child(0)->child(2)->record.DisplayName, std::string("Top = 40"));
}

QTEST_MAIN(CropEditorTest)
#include "crop_editor_test.moc"
