#pragma once
// The update list fetched together with its signature, and trusted only when that
// signature is good: an unsigned or wrongly signed list is no list at all, and the
// reason is kept for the log. Runs on the check's fetch thread.

#include "platform/http.h"
#include "update/signature.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace movara {

struct FetchedList {
    std::optional<std::string> text; // the list, only when its signature is good
    std::string refusal;             // otherwise why not, one line for the log
};

// The list at `url`, its signature at `url` + ".sig", checked against `keys` before
// anything reads the list.
FetchedList fetch_signed_list(Http& http, const std::string& url,
                              const std::vector<PublicKey>& keys,
                              const std::atomic<bool>* cancel = nullptr);

} // namespace movara
