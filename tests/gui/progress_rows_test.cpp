// The progress window while a run converts several files at once: a bar for each
// file under way, the file chosen in the list is the one Label1, Gauge and the preview
// follow, and with one file at a time the window is as it always was. The run is the
// real one, on an engine stand-in that starts three tasks at once.
// With MOVARA_ROWS_SCREENSHOT set to a folder, the window is saved there in both
// schemes as rows_light.png and rows_dark.png.

#include "base/app_state.h"
#include "base/preferences.h"
#include "controls/look_apply.h"
#include "conversion/conversion_run.h"
#include "conversion/progress_window.h"
#include "conversion/run_arithmetic.h"
#include "core/job_list_fixture.h"
#include "core/run_fixture.h"
#include "jobs/job_tree.h"
#include "media/picture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace movara;
namespace fs = std::filesystem;

namespace {

struct Rig {
    test::TempDir dir;
    AppState state;
    JobTree tree;
    test::ConcurrentEngine engine;
    test::RecordingPort port;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<media::Prober> prober;
    std::unique_ptr<ConversionRun> run;
    std::unique_ptr<test::RunListener> listener;
    TForm_Convert window;

    Rig(int jobs, int at_once) {
        fs::create_directories(dir / "data");
        fs::copy_file(test::program_dir() / "data" / "oldfilm.dat", dir / "data" / "oldfilm.dat");
        state.paths = AppPaths::for_program_dir(dir.path().string());
        state.profiles.ProfileTable = test::small_profile_table();
        state.run.OutputDir = (dir / "Output").string();
        prefs = std::make_unique<Preferences>(state.paths);
        prefs->set_simultaneous(at_once);
        prober = test::make_prober();
        run = std::make_unique<ConversionRun>(state.run, state.paths, tree, engine, *prober, *prefs,
                                              port);
        run->set_simultaneous = [this](int n) { engine.set_simultaneous(n); };
        listener = std::make_unique<test::RunListener>(*run);
        engine.set_listener(listener.get());
        window.attach(run.get());
        port.render = [this] { window.render(run->view()); };
        for (int i = 0; i < jobs; ++i) {
            test::add_scripted_job(state, tree,
                                   "/videos/Summer holiday clip " + std::to_string(i) + ".mp4");
        }
        if (run->Start() != StartOutcome::ShowWindow) {
            throw std::runtime_error("the run did not start");
        }
    }
    ~Rig() { window.attach(nullptr); }
};

// A picture of one colour, as the engine hands previews over.
media::RgbPicture picture(uint8_t red) {
    media::RgbPicture p;
    p.width = 32;
    p.height = 18;
    p.pixels.assign(static_cast<size_t>(p.stride()) * p.height, 0);
    for (size_t i = 0; i < p.pixels.size(); i += 3) {
        p.pixels[i] = red;
    }
    return p;
}

QStringList rowTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

} // namespace

class ProgressRowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apply_look(light_colours()); }

    void oneAtATimeLooksAsItAlwaysDid() {
        Rig rig(3, 1);
        rig.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        QCOMPARE(rig.window.size(), QSize(353, 474));
        QVERIFY(!rig.window.TaskList->isVisible());
        QVERIFY(!rig.window.Label_files->isVisible());
        QCOMPARE(rig.window.Label1->y(), 256);
        QCOMPARE(rig.window.Button_SP->y(), 432);
        QCOMPARE(rig.window.Button_SP->text(), QStringLiteral("Pause"));
    }

    void everyFileUnderWayHasItsBar() {
        Rig rig(6, 3);
        rig.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        TForm_Convert& w = rig.window;
        QListWidget* list = w.TaskList;
        QVERIFY(list->isVisible());
        QVERIFY(w.Label_files->isVisible());
        QVERIFY(w.height() > 474);
        QCOMPARE(w.Image_preview->size(), QSize(278, 210));
        // Everything of the one-file window is still there, below the list.
        QVERIFY(w.Label1->y() > list->geometry().bottom());
        QVERIFY(w.Button_SP->geometry().bottom() < w.height());
        QCOMPARE(w.Label_files->text(), QStringLiteral("0 of 6 files done, 3 converting"));
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->accessibleName(), QStringLiteral("Files converting now"));

        QVERIFY(rig.engine.report(0, 25));
        QVERIFY(rig.engine.report(1, 50));
        QVERIFY(rig.engine.report(2, 10));
        QCOMPARE(rowTexts(list), (QStringList{"Summer holiday clip 0_(new).mp4: 25 %",
                                              "Summer holiday clip 1_(new).mp4: 50 %",
                                              "Summer holiday clip 2_(new).mp4: 10 %"}));
        QCOMPARE(w.Gauge->value(), 25);
        QCOMPARE(w.Main_Gauge->format(), QStringLiteral("14 %"));
        // The screen reader hears each row's file and progress.
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(1);
        QVERIFY(row != nullptr);
        QCOMPARE(row->text(QAccessible::Name),
                 QStringLiteral("Summer holiday clip 1_(new).mp4: 50 %"));

        // A click on the second file: its progress and its preview are shown.
        rig.window.drawPreview(picture(200));
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(rig.run->view().shownTask, 1);
        QCOMPARE(w.Label1->text(),
                 QString::fromStdString(ShortenFileText(2, 6, rig.engine.outputs[1].first)));
        QCOMPARE(w.Gauge->value(), 50);
        QVERIFY2(w.Image_preview->picture().isNull(), "the other file's picture went");
        QVERIFY(rig.run->AcceptsPreview(1));
        QVERIFY(!rig.run->AcceptsPreview(0));

        if (const QString folder = qEnvironmentVariable("MOVARA_ROWS_SCREENSHOT");
            !folder.isEmpty()) {
            rig.window.drawPreview(picture(120));
            for (const bool dark : {false, true}) {
                apply_look(dark ? dark_colours() : light_colours());
                QTest::qWait(50);
                QVERIFY(w.grab().save(folder + (dark ? "/rows_dark.png" : "/rows_light.png")));
            }
            apply_look(light_colours());
        }

        // The shown file ends: the next under way takes its place, the list moves on.
        QVERIFY(rig.engine.finish(1));
        QCOMPARE(list->count(), 3);
        QCOMPARE(rowTexts(list).first(), QStringLiteral("Summer holiday clip 0_(new).mp4: 25 %"));
        QCOMPARE(list->item(2)->data(Qt::UserRole + 3).toInt(), 3);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(w.Label_files->text(), QStringLiteral("1 of 6 files done, 3 converting"));

        // Tab reaches the list after the preview's box, and keys choose there too.
        QCOMPARE(w.PREVIEW_CHECK->nextInFocusChain(), list);
        w.PREVIEW_CHECK->setFocus();
        QTest::keyClick(w.PREVIEW_CHECK, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(rig.run->view().shownTask, 2);

        // The next run converts one at a time: the window is the one-file window again.
        w.render(ProgressView{});
        QCOMPARE(w.size(), QSize(353, 474));
        QCOMPARE(w.Label1->y(), 256);
        QCOMPARE(w.Button_cancel->y(), 432);
        QVERIFY(!list->isVisible());
    }
};

QTEST_MAIN(ProgressRowsTest)
#include "progress_rows_test.moc"
