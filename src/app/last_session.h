#pragma once
// The start of a session after the main window shows: damaged settings files are
// reported, and the job list a crashed session left behind is offered back.

#include <string>

class QWidget;

namespace movara {

struct AppPaths;
class JobListController;

// What became of the copy of the last session's job list.
enum class LastSession {
    Clean,      // there was none: the last session ended cleanly
    Restored,   // the user took the jobs back
    Declined,   // the user did not want them
    Unanswered, // the program was asked to end while the question showed
    Unreadable, // there was one, but no job could be read from it; the user was told
};

// The question "Restore the N jobs of the last session?" (N: the jobs the copy holds)
// when the copy at `path` holds any; on Yes the jobs are appended to the list, and one
// note lists the files that were left out because they are gone (and says so when the
// copy broke off). The copy itself is left as it is: keeping the list takes it over.
LastSession offer_last_session(QWidget* parent, JobListController& jobs, const std::string& path);

// One warning for each damaged settings file, which is mended (app/startup.h).
void report_damaged_settings(QWidget* parent, const AppPaths& paths);

} // namespace movara
