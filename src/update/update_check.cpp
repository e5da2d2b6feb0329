#include "update/update_check.h"

namespace movara {

CheckResult finish_check(const std::optional<std::string>& list, double current,
                         bool preferences_showing, UpdatePrompts& prompts, DesktopOpen& desktop) {
    CheckResult result;
    if (!list) {
        if (preferences_showing) {
            prompts.message(MessageKind::Error, kNoConnectionMessage);
        }
        return result;
    }
    UpdateOffer offer;
    try {
        offer = parse_update_list(*list, current);
    } catch (const UpdateListError&) {
        prompts.message(MessageKind::Warning, kServerUnavailableMessage);
        return result;
    }
    switch (offer.kind) {
    case OfferKind::NoNewerVersion:
        if (preferences_showing) {
            prompts.message(MessageKind::Information, kNoUpdatesMessage);
        }
        return result;
    case OfferKind::NothingOffered:
        return result;
    case OfferKind::Link:
        if (prompts.confirm(MessageKind::Information, offer.notice) && is_web_address(offer.link)) {
            desktop.open_url(offer.link);
        }
        return result;
    case OfferKind::Download:
        if (!prompts.confirm(MessageKind::Information, offer.notice)) {
            return result;
        }
        for (const UpdateEntry& entry : offer.entries) {
            result.DownloadUrls.push_back(entry.url);
            result.DownloadFolders.push_back(entry.folder_line);
        }
        result.version = offer.version;
        // A list of no files has nothing to install: the notice was all.
        result.download = !offer.entries.empty();
        return result;
    }
    return result;
}

} // namespace movara
