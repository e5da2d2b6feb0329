/*
 * Runs the start-up questions about what the last session left behind. offer_last_session reads
 * the saved job list, asks whether to restore it, passes the parsed nodes to the job list
 * controller and then reports files left out or damage. Its result tells the caller which way it
 * ended. Each box waits for its answer, so messages come one after another.
 */
#include "app/last_session.h"

#include "app/job_list_controller.h"
#include "app/startup.h"
#include "base/file_text.h"
#include "jobs/job_list_copy.h"

#include <QMessageBox>

#include <filesystem>

namespace movara {

namespace {

// A note lists this many missing files and counts the others.
constexpr std::size_t kListedMissing = 20;

void tell(QWidget* parent, QMessageBox::Icon icon, const char* name, const std::string& text) {
    QMessageBox box(icon, QStringLiteral("Movara"), QString::fromStdString(text), QMessageBox::Ok,
                    parent);
    box.setObjectName(QString::fromLatin1(name));
    box.exec();
}

// Builds one text from up to two parts, or an empty one when nothing is missing and the copy was
// whole. With 23 missing files it names 20 and ends with "... and 3 more."
std::string restore_note(const RestoredJobs& restored, bool complete) {
    std::string note;
    if (!restored.missing.empty()) {
        note = "These files of the last session are no longer there and were left out:\n";
        for (std::size_t i = 0; i < restored.missing.size() && i < kListedMissing; ++i) {
            note += "\n" + restored.missing[i];
        }
        if (restored.missing.size() > kListedMissing) {
            note +=
                "\n... and " + std::to_string(restored.missing.size() - kListedMissing) + " more.";
        }
    }
    if (!complete) {
        // The blank line only separates the two parts; without missing files the note starts with
        // this sentence.
        note += std::string(note.empty() ? "" : "\n\n") +
                "The saved job list was damaged: the jobs after the damage could not be "
                "restored.";
    }
    return note;
}

} // namespace

LastSession offer_last_session(QWidget* parent, JobListController& jobs, const std::string& path) {
    std::string text;
    // Only a copy that does not exist counts as clean here. After any other result the text goes
    // to the parser, and the outcome depends on what it finds.
    if (read_file_text(path, text, kMaxJobListCopyBytes) == ReadStatus::Missing) {
        return LastSession::Clean;
    }
    const JobListReading reading = parse_job_list(text);
    const int count = reading.job_count();
    // No jobs can mean an empty list or one damaged before its first job; the complete flag tells
    // them apart. A damaged copy with some jobs goes on to the question.
    if (count == 0) {
        if (reading.complete) {
            return LastSession::Clean; // an empty list: nothing was lost
        }
        tell(parent, QMessageBox::Warning, "RestoreUnreadable",
             "The job list of the last session could not be read.");
        return LastSession::Unreadable;
    }
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Movara"),
                    QStringLiteral("Restore the %1 jobs of the last session?").arg(count),
                    QMessageBox::Yes | QMessageBox::No, parent);
    ask.setObjectName(QStringLiteral("RestoreJobs"));
    ask.setDefaultButton(QMessageBox::Yes);
    const int answer = ask.exec();
    if (answer == QMessageBox::No) {
        return LastSession::Declined;
    }
    // Neither button was the answer, so this is kept apart from a refusal and the caller can treat
    // the two differently.
    if (answer != QMessageBox::Yes) {
        return LastSession::Unanswered;
    }
    const RestoredJobs restored = jobs.restoreJobs(reading.nodes, [](const std::string& file) {
        // The error_code form does not throw: a path that cannot be checked, such as one on a
        // failing drive, counts as not there and is left out.
        std::error_code ec;
        return std::filesystem::exists(file, ec);
    });
    const std::string note = restore_note(restored, reading.complete);
    if (!note.empty()) {
        tell(parent, QMessageBox::Information, "RestoreNote", note);
    }
    return LastSession::Restored;
}

void report_damaged_settings(QWidget* parent, const AppPaths& paths) {
    // The files are mended once, before the first box appears; the loop then shows one box for
    // each message, and none if there was nothing to report.
    for (const std::string& message : mend_settings_files(paths)) {
        tell(parent, QMessageBox::Warning, "DamagedSettings", message);
    }
}

} // namespace movara
