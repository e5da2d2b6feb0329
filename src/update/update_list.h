#pragma once
// The update list on the update server, the version it announces and what it offers.
// Plain text rules, no network: the check fetches the list and hands its text here.
//
// Layout (lines end with a bare LF; a CR stays part of its line):
//   line 1        the newest version, e.g. "2.1"
//   notice        every character after line 1 up to "<download>"; it may hold
//                 "<link>" and a web address that runs to the notice's last character
//                 (exclusive)
//   "<download>"  ends the notice; a list without it offers nothing
//   file entries  pairs of lines: a URL, then a folder line whose first 8 characters
//                 are skipped and whose rest is a folder below the program folder
//   "<end>"       ends the file entries (or the end of the text)

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace movara {

// Where the list lives on the update server.
inline constexpr const char* kUpdateListPath = "/update/movara/up.txt";

// The list's address on `server` ("https://host" with or without a trailing "/").
std::string update_list_url(const std::string& server);

// A version text as a number: plain decimal digits with at most one "." and nothing
// around them. Anything else (a CR, a space, a comma) reads as 0.
double read_version(std::string_view text);

// Days of use between automatic checks for the preferences' interval index:
// "Every Day" 1, "Every Week" 7, "Every Month" 30. Other indexes count as a week.
int update_interval_days(int index);

// Whether `address` is an http or https web address, the only kind a notice may open.
bool is_web_address(std::string_view address);

struct UpdateEntry {
    std::string url;
    std::string folder_line; // as listed, with its 8 leading characters
    bool operator==(const UpdateEntry&) const = default;
};

enum class OfferKind {
    NoNewerVersion, // the running version is as new or newer
    NothingOffered, // newer, but the list has no "<download>"
    Link,           // the notice names a web address; nothing is downloaded
    Download,       // the notice is followed by files to download
};

struct UpdateOffer {
    OfferKind kind = OfferKind::NoNewerVersion;
    double newest = 0;
    std::string version;              // line 1 as listed: what the files are signed for
    std::string notice;               // what the user is shown (Link, Download)
    std::string link;                 // Link: the address as listed, opened only when
                                      // is_web_address() holds
    std::vector<UpdateEntry> entries; // Download: in list order
};

// A list that cannot be read: a URL without its folder line.
struct UpdateListError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the list `text` offers to a program of version `current`. Throws
// UpdateListError when its file entries are broken.
UpdateOffer parse_update_list(std::string_view text, double current);

} // namespace movara
