#pragma once
// A preview without a player for the job list's logic under test: it only remembers
// the file it was asked to show.

#include "jobs/job_list_ports.h"

#include <string>

namespace movara::test {

class IdlePreview : public PreviewPort {
public:
    const std::string& PreviewFile() const override { return file_; }
    void load(const std::string& path) override { file_ = path; }
    void stop(bool /*wait*/) override {}
    void unload() override { file_.clear(); }
    void reset_controls() override {}

private:
    std::string file_;
};

} // namespace movara::test
