// The run while it converts several tasks at once: the files under way, the one the
// window shows, the totals over all tasks and the end of each task as it comes. With
// one task at a time none of this runs (conversion_run.cpp handles it as it always
// has).

#include "conversion/conversion_run.h"

#include "base/app_state.h"
#include "base/preferences.h"
#include "conversion/run_arithmetic.h"
#include "jobs/job_tree.h"

#include <algorithm>
#include <filesystem>

namespace movara {

namespace {

bool animated(const std::string& text) {
    return text.empty() || text.find('C') != std::string::npos;
}

} // namespace

void ConversionRun::ProgressOfSeveral(int task_index, std::optional<int> percent) {
    if (percent && *percent < 0) {
        percent.reset();
    }
    if (percent) {
        // A last report may run a frame past the length; the bar ends at 100.
        percent = std::min(*percent, 100);
    }
    tasks_.progress(task_index, percent);
    if (percent) {
        if (task_index == tasks_.shown()) {
            ShowChosenTask();
        }
        ShowTotals();
    }
    ShowRows();
    Changed();
}

bool ConversionRun::OtherPartRuns(int task_index) const {
    if (task_index < 0 || task_index >= static_cast<int>(run_.TaskJobIds.size())) {
        return false;
    }
    const std::string& job = run_.TaskJobIds[static_cast<std::size_t>(task_index)];
    for (int task = 0; task < tasks_.count() && task < static_cast<int>(run_.TaskJobIds.size());
         ++task) {
        if (task != task_index && run_.TaskJobIds[static_cast<std::size_t>(task)] == job &&
            !tasks_.ended_at(task)) {
            return true;
        }
    }
    return false;
}

void ConversionRun::EndOfSeveral(const media::TTerminateInfo& info) {
    const int task = info.task_index;
    const bool was_shown = task == tasks_.shown();
    tasks_.ended(task, info.finished    ? TaskEnd::Converted
                       : info.exception ? TaskEnd::Failed
                                        : TaskEnd::Stopped);
    if (info.exception) {
        ++failedTasks_;
    }
    // A merge job waits for the join once all its parts have been written; until
    // then it is still converting.
    if (info.finished && !OtherPartRuns(task)) {
        SetStateOfTask(task, true);
        TellConverted(task);
    }
    if (was_shown) {
        ++view_.previewBlackings;
        ShowChosenTask();
        if (tasks_.shown() < 0) {
            view_.Gauge = 100;
            view_.GaugeText = "100 %";
        }
    }
    ShowTotals();
    ShowRows();
    Changed();
    if (info.finished && prefs_.play_sound()) {
        port_.play_sound(prefs_.sound_file());
    }
}

void ConversionRun::SelectTask(int task_index) {
    if (!Several() || task_index == tasks_.shown() || !tasks_.select(task_index)) {
        return;
    }
    ++view_.previewBlackings; // the other file's picture goes
    ShowChosenTask();
    ShowRows();
    Changed();
}

void ConversionRun::ShowChosenTask() {
    const int task = tasks_.shown();
    view_.shownTask = task;
    if (task < 0) {
        return;
    }
    view_.Label1 =
        ShortenFileText(task + 1, tasks_.count(), outputs_[static_cast<std::size_t>(task)]);
    if (const auto percent = tasks_.percent(task)) {
        view_.Gauge = *percent;
        view_.GaugeText = std::to_string(*percent) + " %";
    } else {
        // The dots, until this file reports.
        view_.Gauge = 0;
        view_.GaugeText.clear();
    }
}

void ConversionRun::ShowTotals() {
    const int count = tasks_.count();
    if (tasks_.any_percent() || tasks_.ended_count() > 0) {
        const int overall = std::clamp(overall_percent_of(tasks_.percent_sum(), count), 0, 100);
        view_.Main_Gauge = overall;
        view_.Main_GaugeText = std::to_string(overall) + " %";
        view_.trayIcon = overall / 10;
        view_.trayHint = view_.Label1 + "\rElapsed time:" + view_.Label5 +
                         "\rRemaining time:" + view_.Label7 + "\r" + std::to_string(overall) +
                         " % Processed";
    }
    const int done = tasks_.ended_count() - failedTasks_;
    const auto under_way = tasks_.running().size();
    std::string text = std::to_string(done) + " of " + std::to_string(count) +
                       (count == 1 ? " file done" : " files done");
    if (failedTasks_ > 0) {
        text += ", " + std::to_string(failedTasks_) + " failed";
    }
    if (under_way > 0) {
        text += ", " + std::to_string(under_way) + " converting";
    }
    view_.filesText = text;
}

void ConversionRun::ShowRows() {
    view_.rows.clear();
    const auto row_of = [this](int task) {
        TaskRow row;
        row.task = task;
        row.name =
            std::filesystem::path(outputs_[static_cast<std::size_t>(task)]).filename().string();
        return row;
    };
    for (const int task : tasks_.running()) {
        TaskRow row = row_of(task);
        if (const auto percent = tasks_.percent(task)) {
            row.percent = *percent;
            row.text = std::to_string(*percent) + " %";
        } else {
            row.text = dotsText_;
        }
        view_.rows.push_back(std::move(row));
    }
    // A file that ended keeps its row until the next file takes its place, so the list
    // never empties before the run's end and then shows how its last files ended.
    const int room = tasks_.simultaneous() - static_cast<int>(view_.rows.size());
    for (const int task : tasks_.last_ended(room)) {
        TaskRow row = row_of(task);
        row.percent = tasks_.percent(task).value_or(0);
        switch (*tasks_.end_of(task)) {
        case TaskEnd::Converted:
            row.percent = 100;
            row.text = "Done";
            break;
        case TaskEnd::Failed:
            row.text = "Failed";
            break;
        case TaskEnd::Stopped:
            row.text = std::to_string(row.percent) + " %";
            break;
        }
        view_.rows.push_back(std::move(row));
    }
    view_.shownTask = tasks_.shown();
}

void ConversionRun::AnimateSeveral() {
    const std::string text = std::string("Converting") + kConvertingDots[dots_ - 1];
    bool moving = false;
    if (animated(view_.GaugeText)) {
        view_.GaugeText = text;
        view_.Gauge = view_.Gauge >= 98 ? 1 : view_.Gauge + 1;
        moving = true;
    }
    // The total shows the dots only until the first file has reported.
    if (animated(view_.Main_GaugeText)) {
        view_.Main_GaugeText = text;
        moving = true;
    }
    for (const int task : tasks_.running()) {
        moving = moving || !tasks_.percent(task);
    }
    dotsText_ = text;
    ShowRows();
    if (moving) {
        dots_ = dots_ % 4 + 1;
    }
}

} // namespace movara
