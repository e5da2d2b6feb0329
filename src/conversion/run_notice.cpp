/*
 * Words a finished run's tally as a title and text, or gives nothing while the window is in view.
 */
#include "conversion/run_notice.h"

namespace movara {

namespace {

std::string files(int count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

} // namespace

std::optional<RunNotice> run_end_notice(WindowShown shown, const RunTally& tally) {
    if (shown == WindowShown::Normal) {
        return std::nullopt;
    }
    RunNotice notice;
    notice.title = "Conversion finished";
    // Failures are added to either wording, as in "No file converted, 2 failed".
    notice.text = tally.converted > 0 ? files(tally.converted) + " converted" : "No file converted";
    if (tally.failed > 0) {
        notice.text += ", " + std::to_string(tally.failed) + " failed";
    }
    notice.text += ".\nClick here to open the output folder.";
    return notice;
}

} // namespace movara
