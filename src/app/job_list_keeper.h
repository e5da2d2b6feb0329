#pragma once
// Keeps the copy of the job list against a crash (jobs/job_list_copy.h): a moment after
// the list changes, the copy is written anew on the writer's thread; a list that has
// become empty removes it. A clean end of the program removes it too, so only a crash,
// a kill or a power cut leaves one behind. Only the program's first instance keeps
// one. GUI thread only.

#include "jobs/job_tree.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

namespace movara {

class JobListCopyWriter;

class JobListKeeper : public QObject, private JobTreeObserver {
    Q_OBJECT
public:
    // The wait after a change: a batch of files added one after another is written once.
    static constexpr int kDelayMs = 1000;
    // Changes that never pause (a run's progress) still reach the disk this often.
    static constexpr int kLongestDelayMs = 5000;

    JobListKeeper(JobTree& tree, const std::string& path, QObject* parent = nullptr);
    ~JobListKeeper() override;

    const std::string& path() const;
    void setDelay(int ms) { delayMs_ = ms; }

    // Starts keeping: the copy is written (or removed, for an empty list) at once and
    // again a moment after each change. Until then the copy on disk is left alone.
    void start();
    bool keeping() const { return keeping_; }
    // The clean end of the session: the copy goes and nothing is written any more.
    // Does nothing when keeping never started.
    void finish();

signals:
    // A write or removal of the copy has ended (ok: it worked).
    void saved(bool ok);

private:
    void save();
    void changed();

    // JobTreeObserver: every change of content schedules a save; the selection and
    // the focus are not kept.
    void nodes_about_to_be_added(JobNode*, int, int) override {}
    void nodes_added(JobNode*, int, int) override { changed(); }
    void nodes_about_to_be_removed(JobNode*, int, int) override {}
    void nodes_removed(JobNode*, int, int) override { changed(); }
    void node_changed(JobNode*) override { changed(); }
    void all_changed() override { changed(); }
    void about_to_reset() override {}
    void reset() override { changed(); }
    void selection_changed(JobNode*, bool) override {}
    void selection_reset() override {}
    void expanded_changed(JobNode*) override { changed(); }
    void focus_changed(JobNode*) override {}

    JobTree& tree_;
    std::unique_ptr<JobListCopyWriter> writer_;
    QTimer timer_;
    QElapsedTimer firstUnsaved_;
    int delayMs_ = kDelayMs;
    bool keeping_ = false;
};

} // namespace movara
