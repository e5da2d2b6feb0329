// The effects editor on a generated clip: its controls, the live preview, OK storing
// the levels and the rectangle, and Cancel, Esc or closing leaving every effect field
// of the job as it was.

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/program.h"
#include "base/app_state.h"
#include "editing/effects_editor.h"
#include "editing/effects_editor_model.h"
#include "editing/picture_rect_view.h"
#include "jobs/job_tree.h"
#include "media/frame_reader.h"
#include "media/media_api.h"
#include "platform/media_library.h"
#include "support/adding.h"
#include "support/test_env.h"
#include "support/whole_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

using namespace movara;

class EffectsEditorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void controlsStandInTheirPlaces();
    void leavingWithoutOkRestoresEveryField_data();
    void leavingWithoutOkRestoresEveryField();
    void okStoresAndReopeningRestores();
    void theLivePreviewLoopsAtTheClipsEnd();
    void theMainWindowsEffectCommandEditsTheJobItShows();

private:
    // Opens the editor on `job` and runs `act` once it has activated; returns what
    // edit() returned.
    bool run(TTree& job, const std::function<void()>& act);

    // Declared before film_ and form_, so it is destroyed after them; the reader comes from this
    // library's api.
    MediaLibrary library_;
    std::unique_ptr<media::FrameReader> film_;
    // Holds a plain pointer to the reader that film_ owns, so it is valid only until film_ is
    // reset.
    media::OldFilmState oldFilm_;
    std::unique_ptr<TForm_effect> form_;
    std::string clip_;
};

void EffectsEditorTest::initTestCase() {
    // A failed check here returns at once, and QtTest then skips the test functions, so none of
    // them runs with a null form_.
    QVERIFY2(library_.load((test::program_dir() / "LibAV").string()), library_.error().c_str());
    film_ = library_.api().create_frame_reader();
    QVERIFY(film_->open((test::program_dir() / "data" / "oldfilm.dat").string()));
    oldFilm_.film = film_.get();
    form_ = std::make_unique<TForm_effect>();
    // The film pointer is set before this call, so the form is attached to a state that already
    // has its reader.
    form_->attach(library_.api(), oldFilm_);
    clip_ = test::fixture("clip_640x360.mp4").string();
}

void EffectsEditorTest::cleanupTestCase() {
    // The form goes first because it was attached to oldFilm_, which points at the reader released
    // next.
    form_.reset();
    film_.reset();
}

// edit() holds control until the dialog closes, so act has to end the session itself with OK,
// Cancel or a close; otherwise run() does not return.
bool EffectsEditorTest::run(TTree& job, const std::function<void()>& act) {
    TForm_effect& form = *form_;
    // Queued before edit() is called, so it fires inside the dialog's own event loop. The
    // references it captures stay valid because run() is still on the stack at that time.
    QTimer::singleShot(0, &form, [&] {
        // qWaitFor keeps processing events while it polls, so the editor can go on activating.
        // After 20 seconds without success the dialog is rejected and act is skipped.
        if (!QTest::qWaitFor([&] { return form.model()->active(); }, 20000)) {
            form.reject(); // never hang the suite; the checks below then fail
            return;
        }
        act();
    });
    // The film clip is opened by the main window before each opening.
    film_->open((test::program_dir() / "data" / "oldfilm.dat").string());
    return form.edit(job, clip_);
}

void EffectsEditorTest::controlsStandInTheirPlaces() {
    TForm_effect& form = *form_;
    QCOMPARE(form.windowTitle(), QStringLiteral("Effect"));
    QCOMPARE(form.size(), QSize(615, 375));
    QCOMPARE(form.Image32->geometry(), QRect(7, 8, 280, 209));
    QCOMPARE(form.Image->geometry(), QRect(327, 8, 280, 209));
    const char* tabs[] = {"Brightness", "Contrast", "Saturation", "Mosaic", "Blur",  "Sharpen",
                          "Emboss",     "Noise",    "Old Film",   "Red",    "Green", "Blue"};
    // Row i belongs to tabs[i]: index 3, for example, is Mosaic with 0 to 30. A reordering in one
    // table needs the same in the other.
    const int ranges[][2] = {{-255, 255}, {-255, 255}, {-255, 255}, {0, 30},
                             {0, 10},     {0, 10},     {0, 10},     {0, 255},
                             {0, 30},     {-255, 255}, {-255, 255}, {-255, 255}};
    QCOMPARE(form.tabs->count(), 12);
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(form.tabs->tabText(i), QString::fromLatin1(tabs[i]));
        // 0xFF1A is the fullwidth colon, not the ASCII one, so the label reads as the tab's text
        // followed by that character.
        QCOMPARE(form.labels[i]->text(), QString::fromLatin1(tabs[i]) + QChar(0xFF1A));
        QCOMPARE(form.sliders[i]->minimum(), ranges[i][0]);
        QCOMPARE(form.sliders[i]->maximum(), ranges[i][1]);
        QCOMPARE(form.restores[i]->text(), QStringLiteral("Restore"));
        QVERIFY(!form.sliders[i]->accessibleName().isEmpty());
        QVERIFY(!form.edits[i]->accessibleName().isEmpty());
    }
    // Object names do not follow from the index in one fixed way: index 5 has edit6 but
    // bsSkinButton7, as bsSkinButton6 is the separate Restore button checked below.
    QCOMPARE(form.edits[5]->objectName(), QStringLiteral("edit6"));
    QCOMPARE(form.restores[5]->objectName(), QStringLiteral("bsSkinButton7"));
    QCOMPARE(form.Timer1->interval(), 50);
    QVERIFY(form.PREVIEW_CHECK->isChecked());
    QCOMPARE(form.bsSkinButton14->text(), QStringLiteral("Default"));
    QCOMPARE(form.bsSkinButton6->text(), QStringLiteral("Restore"));
}

void EffectsEditorTest::leavingWithoutOkRestoresEveryField_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close") << 2;
}

void EffectsEditorTest::leavingWithoutOkRestoresEveryField() {
    QFETCH(int, how);
    TTree job;
    job.HasEffect = true;
    // Source pixels per pixel shown: 640 / 280 is about 2.286, so the view's left edge 70 stands
    // for 160 in the source and its right edge 210 for 480, matching EffectLeft and EffectRight.
    job.EffectScaleX = 640.0 / 280;
    job.EffectScaleY = 360.0 / 158;
    job.EffectLeft = 160;
    job.EffectTop = 100;
    job.EffectRight = 480;
    job.EffectBottom = 260;
    job.EffectViewLeft = 70;
    job.EffectViewTop = 70;
    job.EffectViewRight = 210;
    job.EffectViewBottom = 140;
    job.Contrast = 30;
    job.Noise = 12;
    // Taken before the editor opens, since the previews write into the job itself; the final
    // comparison runs against this copy.
    const EffectFields before = EffectFields::of(job);
    // Results are carried out of the callback and checked after run(). A failed QCOMPARE inside
    // the lambda would return from the lambda alone and leave the dialog open.
    bool changedWhileOpen = false;
    int contrastShown = 0;
    const bool ok = run(job, [&] {
        TForm_effect& form = *form_;
        // Read before any control is touched, so it shows the level loaded from the job, 30.
        contrastShown = form.sliders[1]->value();
        // The rectangle to the whole picture and a few sliders: the previews write
        // into the job while the editor is open.
        form.bsSkinButton6->click();
        form.sliders[0]->setValue(120);
        form.sliders[8]->setValue(10);
        // Proves that there was something to undo. Without it, an editor that never wrote to the
        // job would pass the restore check too.
        changedWhileOpen = job.EffectWholeFrame && job.EffectViewLeft != 70;
        if (how == 0) {
            form.button_cancel->click();
        } else if (how == 1) {
            QTest::keyClick(&form, Qt::Key_Escape);
        } else {
            // A third way out besides the button and the key: the window's close request, which
            // has to restore the fields as well.
            form.close();
        }
    });
    QVERIFY(!ok);
    QCOMPARE(contrastShown, 30);
    QVERIFY(changedWhileOpen);
    QVERIFY(EffectFields::of(job) == before);
}

void EffectsEditorTest::okStoresAndReopeningRestores() {
    TTree job;
    QImage left;
    QImage right;
    int typedSlider = 0;
    const bool ok = run(job, [&] {
        TForm_effect& form = *form_;
        form.PREVIEW_CHECK->setChecked(false); // previews only on changes from here
        form.tabs->setCurrentIndex(0);
        // 300 lies above the slider's maximum, so the slider stops at 255, and that value is what
        // OK stores in Brightness.
        QTest::keyClicks(form.edits[0], QStringLiteral("300"));
        typedSlider = form.sliders[0]->value();
        // Both pictures are taken before OK, while the preview for the typed level is still on
        // show.
        left = form.Image32->picture();
        right = form.Image->picture();
        form.Button_OK->click();
    });
    QVERIFY(ok);
    QCOMPARE(typedSlider, 255);
    QCOMPARE(job.Brightness, 255);
    // The new job had no rectangle set, so OK stores the whole 640 by 360 clip.
    QVERIFY(job.EffectWholeFrame);
    QCOMPARE(job.EffectLeft, 0);
    QCOMPARE(job.EffectTop, 0);
    QCOMPARE(job.EffectRight, 640);
    QCOMPARE(job.EffectBottom, 360);
    // The preview: white everywhere on the right, the source on the left.
    QCOMPARE(right.size(), QSize(640, 360));
    QCOMPARE(right.pixel(320, 180), qRgb(255, 255, 255));
    QCOMPARE(right.pixel(5, 5), qRgb(255, 255, 255));
    // One non-white pixel of the two is enough: it shows that the left picture did not get the
    // brightness that turned the right one white.
    QVERIFY(left.pixel(320, 180) != qRgb(255, 255, 255) || left.pixel(5, 5) != qRgb(255, 255, 255));

    // Reopening shows the stored levels and rectangle.
    int slider = 0;
    RectF band;
    run(job, [&] {
        slider = form_->sliders[0]->value();
        band = form_->Image32->band();
        form_->button_cancel->click();
    });
    QCOMPARE(slider, 255);
    QCOMPARE(band.left, 0.0);
    // The 640 by 360 picture fits the 280 wide view at a height of 360 * 280 / 640 = 157.5, taken
    // as 158. Centred in 209 that leaves 51 spare, 25 above, so the band runs from 25 to 183.
    QCOMPARE(band.top, 25.0);
    QCOMPARE(band.right, 280.0);
    QCOMPARE(band.bottom, 183.0);
    // Cancel goes back to the values at this opening, not to those of a new job, so the level
    // stored by the earlier OK stays.
    QCOMPARE(job.Brightness, 255);
}

void EffectsEditorTest::theLivePreviewLoopsAtTheClipsEnd() {
    // The 2-second clip has 50 pictures and the timer shows every second one: more
    // than 25 new pictures mean the preview went back to the start and went on.
    TTree job;
    int changes = 0;
    const bool ok = run(job, [&] {
        TForm_effect& form = *form_;
        form.PREVIEW_CHECK->setChecked(true); // an earlier case left it off
        qint64 shown = form.Image32->picture().cacheKey();
        (void)QTest::qWaitFor(
            [&] {
                const qint64 now = form.Image32->picture().cacheKey();
                changes += now != shown;
                shown = now;
                return changes >= 40;
            },
            60000);
        form.button_cancel->click();
    });
    QVERIFY(!ok);
    QVERIFY2(changes >= 40, std::to_string(changes).c_str());
}

void EffectsEditorTest::theMainWindowsEffectCommandEditsTheJobItShows() {
    // Two jobs of different frame sizes, the second clicked first and the first added
    // to the selection: the preview shows the second, the command works on the first,
    // so the editor must show the first's picture and map the rectangle with its size.
    test::WholeProgram whole;
    Program& program = *whole.program;
    TForm1& f = *whole.form;
    TForm_effect& effect = *program.windows().effect;
    JobListController& list = program.jobList();
    const std::string wide = test::fixture("clip_640x360.mp4").string();
    const std::string small = test::fixture("merge_320x240.mkv").string();
    test::add_files(list, {wide, small});
    JobTree& tree = list.tree();
    QCOMPARE(tree.root_count(), 2);
    QCOMPARE(list.preview().PreviewFile(), small);

    const auto editScale = [&] {
        double scale = 0;
        QTimer::singleShot(0, &effect, [&] {
            QVERIFY(QTest::qWaitFor([&] { return effect.model()->active(); }, 20000));
            effect.sliders[0]->setValue(20);
            effect.Button_OK->click();
        });
        f.button_effect->click();
        scale = tree.root(0)->record.EffectScaleX;
        return scale;
    };
    // The first job alone: the scale its own picture gives.
    tree.clear_selection();
    tree.select(tree.root(0));
    list.preview().load(wide); // as the selection handler does for a single job
    list.updateEnabling();
    const double alone = editScale();
    QVERIFY(alone > 0);

    tree.root(0)->record.HasEffect = false;
    tree.root(0)->record.EffectScaleX = 0;
    tree.clear_selection();
    tree.select(tree.root(1));
    list.preview().load(small);
    tree.select(tree.root(0));
    list.updateEnabling();
    QVERIFY(f.button_effect->isEnabled());
    QCOMPARE(list.preview().PreviewFile(), small);
    QCOMPARE(editScale(), alone);
    QVERIFY(tree.root(0)->record.HasEffect);
    QVERIFY(!tree.root(1)->record.HasEffect);
}

QTEST_MAIN(EffectsEditorTest)
#include "effects_editor_test.moc"
