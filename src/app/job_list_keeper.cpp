#include "app/job_list_keeper.h"

#include "jobs/job_list_copy.h"

namespace movara {

JobListKeeper::JobListKeeper(JobTree& tree, const std::string& path, QObject* parent)
    : QObject(parent), tree_(tree), writer_(std::make_unique<JobListCopyWriter>(path)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &JobListKeeper::save);
    // Told on the writer's thread; handed to this object's thread.
    writer_->done = [this](bool ok) {
        QMetaObject::invokeMethod(
            this, [this, ok] { emit saved(ok); }, Qt::QueuedConnection);
    };
    tree_.add_observer(this);
}

JobListKeeper::~JobListKeeper() {
    tree_.remove_observer(this);
    writer_.reset(); // what is waiting is written: a later start finds it
}

const std::string& JobListKeeper::path() const {
    return writer_->path();
}

void JobListKeeper::start() {
    keeping_ = true;
    save();
}

void JobListKeeper::finish() {
    if (!keeping_) {
        return;
    }
    keeping_ = false;
    timer_.stop();
    writer_->discard();
}

void JobListKeeper::changed() {
    if (!keeping_) {
        return;
    }
    if (!timer_.isActive()) {
        firstUnsaved_.start();
    } else if (firstUnsaved_.elapsed() + delayMs_ > kLongestDelayMs) {
        return; // the save already waiting comes soon enough
    }
    timer_.start(delayMs_);
}

void JobListKeeper::save() {
    timer_.stop();
    if (tree_.root_count() == 0) {
        writer_->remove();
    } else {
        writer_->write(format_job_list(snapshot_job_list(tree_)));
    }
}

} // namespace movara
