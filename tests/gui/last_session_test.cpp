// The start of a session after the main window shows: the jobs a crashed session left
// are offered back with the one question, restored exactly on Yes (files that are gone
// left out with one note), dropped on No; without a copy nothing is asked; a damaged
// settings file is reported once. The copy is kept a moment after each change, written
// once for a batch of changes, and removed by a clean end.

#include "app/job_list_controller.h"
#include "app/job_list_keeper.h"
#include "app/main_window.h"
#include "app/program.h"
#include "base/app_state.h"
#include "jobs/job_list_copy.h"
#include "jobs/job_tree.h"
#include "platform/media_library.h"
#include "support/program_stand_ins.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>

using namespace movara;
namespace fs = std::filesystem;

namespace {

struct Box {
    QString name;
    QString text;
};

// A program folder of its own with the real catalogue and media layer, and a state
// folder of its own.
struct Session {
    test::TempDir dir;
    MediaLibrary media;
    test::ProgramStandIns outside;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Program> program;

    Session() {
        fs::create_directory_symlink(test::program_dir() / "LibAV", dir / "LibAV");
        fs::copy_file(test::program_dir() / "format.dat", dir / "format.dat");
    }
    ~Session() { program.reset(); }
    // A start of the program on this folder, as main() makes it.
    void start() {
        program.reset();
        state = std::make_unique<AppState>();
        state->paths = AppPaths::for_program_dir(dir.path().string());
        state->paths.state_dir = (dir / "state" / "movara").string() + "/";
        program = std::make_unique<Program>(*state, media, outside.ports());
        if (!program->FormCreate()) {
            throw std::runtime_error("the main window did not start");
        }
        program->form().show();
    }
    std::string copyPath() const { return state->paths.job_list_copy(); }
    JobTree& tree() const { return program->jobList().tree(); }

    // FormShown, answering every message box by its name; returns the boxes shown.
    std::vector<Box> formShown(const std::map<QString, QMessageBox::StandardButton>& answers) {
        std::vector<Box> shown;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            shown.push_back({box->objectName(), box->text()});
            const auto answer = answers.find(box->objectName());
            QAbstractButton* button =
                box->button(answer != answers.end() ? answer->second : QMessageBox::Ok);
            (button != nullptr ? button : box->buttons().constFirst())->click();
        });
        watcher.start(10);
        program->FormShown({});
        return shown;
    }
};

void writeCopy(const std::string& path, const std::vector<SavedNode>& nodes) {
    fs::create_directories(fs::path(path).parent_path());
    test::write_file(path, format_job_list(nodes));
}

SavedNode job(const std::string& file, int32_t id) {
    SavedNode node{0, {}, true, true, false};
    TTree& r = node.record;
    r.JobId = id;
    r.SourceFile = file;
    r.DisplayName = fs::path(file).filename().string();
    r.OutputBase = file;
    r.ProfileIndex = 0;
    r.ProfileName = "Saved Profile";
    r.State = JobState::Ready;
    r.Width = 320;
    r.Height = 240;
    r.VideoBitrate = 768000;
    return node;
}

// Three jobs: one with a crop and an effect, one whose file is gone, and a merge job of
// two members.
std::vector<SavedNode> savedSession(const std::string& gone) {
    std::vector<SavedNode> nodes;
    SavedNode first = job(test::fixture("clip_640x360.mp4").string(), 0);
    first.record.HasCrop = true;
    first.record.CropLeft = 16;
    first.record.HasEffect = true;
    first.record.Sharpen = 4;
    first.record.OutputBase = "/somewhere/renamed";
    nodes.push_back(first);
    nodes.push_back({1, {}, true, true, false, NodeKind::CropBranch});
    nodes.back().record.DisplayName = "Crop";
    nodes.push_back(job(gone, 1));
    SavedNode merge = job("Merged Item 1", 2);
    merge.record.IsMerge = true;
    merge.kind = NodeKind::MergeJob;
    merge.record.DisplayName = "Merged Item 1";
    merge.expanded = true;
    nodes.push_back(merge);
    int32_t id = 3;
    for (const char* part : {"part1.mp4", "part2.mp4"}) {
        SavedNode member{1, {}, false, false, false, NodeKind::Member};
        member.record.SourceFile = test::fixture(part).string();
        member.record.DisplayName = part;
        member.record.JobId = id++;
        member.record.Duration = 1000000;
        nodes.push_back(member);
    }
    return nodes;
}

} // namespace

class LastSessionTest : public QObject {
    Q_OBJECT
private slots:
    void yesBringsTheJobsBack() {
        Session s;
        s.start();
        const std::string gone = (s.dir / "gone.mp4").string();
        const std::vector<SavedNode> saved = savedSession(gone);
        writeCopy(s.copyPath(), saved);
        QSignalSpy written(&s.program->keeper(), &JobListKeeper::saved);
        QVERIFY(s.program->form().MAIN_LOGO->isVisible()); // the start panel, until jobs come

        const std::vector<Box> boxes =
            s.formShown({{"RestoreJobs", QMessageBox::Yes}, {"RestoreNote", QMessageBox::Ok}});
        QCOMPARE(boxes.size(), size_t(2));
        QCOMPARE(boxes[0].name, QString("RestoreJobs"));
        QCOMPARE(boxes[0].text, QString("Restore the 3 jobs of the last session?"));
        QCOMPARE(boxes[1].name, QString("RestoreNote"));
        QVERIFY2(boxes[1].text.contains(QString::fromStdString(gone)), qPrintable(boxes[1].text));

        std::vector<SavedNode> expected = saved;
        expected.erase(expected.begin() + 2); // the job whose file is gone
        QVERIFY(snapshot_job_list(s.tree()) == expected);
        QVERIFY(!s.program->form().MAIN_LOGO->isVisible());
        QCOMPARE(s.state->jobs.NextJobId, 5);

        // Keeping goes on from the list as restored.
        QVERIFY(written.wait(30000));
        const JobListReading kept = parse_job_list(test::read_file(s.copyPath()));
        QVERIFY(kept.complete);
        QVERIFY(kept.nodes == expected);

        s.program->endSession();
        QVERIFY(!fs::exists(s.copyPath()));
    }

    void noDropsTheCopy() {
        Session s;
        s.start();
        writeCopy(s.copyPath(), savedSession((s.dir / "gone.mp4").string()));
        QSignalSpy written(&s.program->keeper(), &JobListKeeper::saved);
        const std::vector<Box> boxes = s.formShown({{"RestoreJobs", QMessageBox::No}});
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].name, QString("RestoreJobs"));
        QCOMPARE(s.tree().root_count(), 0);
        QVERIFY(written.count() > 0 || written.wait(30000));
        QVERIFY(!fs::exists(s.copyPath()));
    }

    void anUnreadableCopyIsToldAndNothingIsAsked() {
        Session s;
        s.start();
        fs::create_directories(fs::path(s.copyPath()).parent_path());
        test::write_file(s.copyPath(), "Movara job list\nversion=1\nnodes=3\n[node]\nlev");
        const std::vector<Box> boxes = s.formShown({});
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes[0].name, QString("RestoreUnreadable"));
        QCOMPARE(s.tree().root_count(), 0);
    }

    void withoutACopyNothingIsAsked() {
        Session s;
        s.start();
        QSignalSpy written(&s.program->keeper(), &JobListKeeper::saved);
        QVERIFY(s.formShown({}).empty());
        QVERIFY(s.program->keeper().keeping());
        QVERIFY(written.count() > 0 || written.wait(30000));
        QVERIFY(!fs::exists(s.copyPath())); // an empty list has no copy
    }

    void aDamagedSettingsFileIsReportedOnce() {
        Session s;
        test::write_file(s.dir / "Setup.ini", "[Setup]\nSound=1\n" + std::string(100, '\0') +
                                                  "\n[ProFiles]\nDefault=0\n");
        s.start();
        const std::vector<Box> first = s.formShown({});
        QCOMPARE(first.size(), size_t(1));
        QCOMPARE(first[0].name, QString("DamagedSettings"));
        QVERIFY2(first[0].text.contains("Setup.ini"), qPrintable(first[0].text));
        QVERIFY2(first[0].text.contains("1 line could not be read"), qPrintable(first[0].text));
        s.program->endSession();
        s.program.reset();

        s.start();
        QVERIFY(s.formShown({}).empty());
    }

    // Keeping the copy, on the keeper alone: a batch of changes made at once is written
    // once, each later change again, and emptying the list removes the copy.
    void aBatchOfChangesIsWrittenOnce() {
        test::TempDir dir;
        const fs::path path = dir / "movara" / "jobs";
        JobTree tree;
        JobListKeeper keeper(tree, path.string());
        QSignalSpy written(&keeper, &JobListKeeper::saved);
        keeper.start(); // an empty list: the copy is removed (there is none)
        QVERIFY(written.wait(30000));
        QCOMPARE(written.count(), 1);

        for (int i = 0; i < 300; ++i) {
            JobNode* node = tree.add();
            node->record.JobId = i;
            node->record.SourceFile = "/videos/" + std::to_string(i) + ".mp4";
            tree.set_check_type(node, CheckType::CheckBox);
            tree.set_check_state(node, CheckState::Checked);
        }
        QVERIFY(written.wait(30000));
        QCOMPARE(written.count(), 2);
        QCOMPARE(written.at(1).at(0).toBool(), true);
        JobListReading reading = parse_job_list(test::read_file(path));
        QVERIFY(reading.complete);
        QCOMPARE(reading.job_count(), 300);

        tree.root(7)->record.Blur = 5;
        tree.changed(tree.root(7));
        QVERIFY(written.wait(30000));
        QCOMPARE(written.count(), 3);
        reading = parse_job_list(test::read_file(path));
        QCOMPARE(reading.nodes.at(7).record.Blur, 5);

        tree.clear();
        QVERIFY(written.wait(30000));
        QCOMPARE(written.count(), 4);
        QVERIFY(!fs::exists(path));

        tree.add()->record.JobId = 1;
        QVERIFY(written.wait(30000));
        QVERIFY(fs::exists(path));
        keeper.finish();
        QVERIFY(!fs::exists(path));
        QVERIFY(!keeper.keeping());
    }
};

QTEST_MAIN(LastSessionTest)
#include "last_session_test.moc"
