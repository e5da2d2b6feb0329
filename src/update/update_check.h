#pragma once
// CheckNow after the update list has been fetched: what the user is told and what
// happens next. Plain logic; the user's side (message boxes) and the desktop are
// handed in, so tests answer the questions and nothing opens a browser.

#include "platform/desktop_open.h"
#include "update/update_list.h"

#include <optional>
#include <string>
#include <vector>

namespace movara {

inline constexpr const char* kNoConnectionMessage =
    "Can not updating, please check your network connection!";
inline constexpr const char* kNoUpdatesMessage = "No updates available now!";
inline constexpr const char* kServerUnavailableMessage =
    "Server is unavailable, please try again later!";
inline constexpr const char* kCancelDownloadQuestion = "In updating process, are you sure to exit?";
inline constexpr const char* kDownloadErrorMessage = "Downloading error! Please try again later.";
inline constexpr const char* kDownloadFinishedMessage =
    "Downloading finished, the software will restart to complete update.";

enum class MessageKind { Error, Information, Warning };

// The user's side of the update: modal message boxes. GUI thread only.
class UpdatePrompts {
public:
    virtual ~UpdatePrompts() = default;
    // A message with an OK button.
    virtual void message(MessageKind kind, const std::string& text) = 0;
    // A question with OK and Cancel; true for OK.
    virtual bool confirm(MessageKind kind, const std::string& text) = 0;
};

// The files the update window is to download; empty when there is nothing to do.
struct CheckResult {
    bool download = false;
    std::string version; // the list's version text, which the files are signed for
    std::vector<std::string> DownloadUrls;
    std::vector<std::string> DownloadFolders;
};

// Steps after the fetch: `list` is the fetched text (nothing when the fetch failed),
// `current` the running version, `preferences_showing` whether the preferences
// dialog is open (the quiet outcomes speak only then).
CheckResult finish_check(const std::optional<std::string>& list, double current,
                         bool preferences_showing, UpdatePrompts& prompts, DesktopOpen& desktop);

} // namespace movara
