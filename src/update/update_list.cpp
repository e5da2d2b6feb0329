#include "update/update_list.h"

#include <charconv>

namespace movara {

namespace {

constexpr std::string_view kDownload = "<download>";
constexpr std::string_view kLink = "<link>";
constexpr std::string_view kEnd = "<end>";

// `prefix` must be lower case, since only the letters of `text` are folded.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The next LF-ended line from `pos` (the LF is not part of it); moves `pos` past it.
std::string_view next_line(std::string_view text, std::size_t& pos) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    const std::string_view line = text.substr(pos, end - pos);
    // Without a further LF, pos stops at the text's size, which is how parse_update_list sees that
    // no line is left.
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    return line;
}

} // namespace

std::string update_list_url(const std::string& server) {
    std::string base = server;
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base + kUpdateListPath;
}

double read_version(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    // Checked by hand first because from_chars alone would also take "-1" or "inf". "2.1" reads as
    // 2.1, while "2.1.3" has two dots and reads as 0.
    int dots = 0;
    for (char c : text) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return 0;
        }
    }
    if (dots > 1 || text == ".") {
        return 0;
    }
    double value = 0;
    // from_chars ignores the locale, so "." is the decimal point on every system.
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

int update_interval_days(int index) {
    switch (index) {
    case 0:
        return 1;
    case 2:
        return 30;
    default:
        return 7;
    }
}

bool is_web_address(std::string_view address) {
    return starts_with_nocase(address, "http://") || starts_with_nocase(address, "https://");
}

UpdateOffer parse_update_list(std::string_view text, double current) {
    UpdateOffer offer;
    std::size_t pos = 0;
    const std::string_view version = next_line(text, pos);
    offer.version = std::string(version);
    offer.newest = read_version(version);
    // An unreadable version reads as 0, so a program whose own version is 0 or higher is offered
    // nothing.
    if (current >= offer.newest) {
        offer.kind = OfferKind::NoNewerVersion;
        return offer;
    }
    const std::string_view rest = text.substr(pos);
    const std::size_t download = rest.find(kDownload);
    if (download == std::string_view::npos) {
        offer.kind = OfferKind::NothingOffered;
        return offer;
    }
    const std::string_view notice = rest.substr(0, download);
    if (const std::size_t link = notice.find(kLink); link != std::string_view::npos) {
        // The address runs to the notice's last character, which (normally the LF
        // ending the notice) stays with the text shown.
        const std::size_t from = link + kLink.size();
        const std::size_t last = notice.size() - 1;
        offer.kind = OfferKind::Link;
        offer.link = from < last ? std::string(notice.substr(from, last - from)) : std::string();
        offer.notice = std::string(notice.substr(0, link)) + notice[last];
        return offer;
    }
    offer.kind = OfferKind::Download;
    offer.notice = std::string(notice);
    std::size_t entry = download;
    next_line(rest, entry); // the rest of the "<download>" line
    while (entry < rest.size()) {
        const std::string_view url = next_line(rest, entry);
        if (url == kEnd) {
            break;
        }
        // Comes after the "<end>" test, so a text that stops right at "<end>" is complete, while
        // one that stops after a URL throws.
        if (entry >= rest.size()) {
            throw UpdateListError("the file " + std::string(url) + " has no folder line");
        }
        const std::string_view folder = next_line(rest, entry);
        offer.entries.push_back({std::string(url), std::string(folder)});
    }
    return offer;
}

} // namespace movara
