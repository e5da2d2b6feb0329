#include "update/signed_list.h"

namespace movara {

FetchedList fetch_signed_list(Http& http, const std::string& url,
                              const std::vector<PublicKey>& keys, const std::atomic<bool>* cancel) {
    FetchedList result;
    std::optional<std::string> list = http.fetch(url, cancel);
    if (!list) {
        result.refusal = "the update list could not be fetched from " + url;
        return result;
    }
    const std::string signature_url = url + kSignatureSuffix;
    const std::optional<std::string> signature = http.fetch(signature_url, cancel);
    if (!signature) {
        result.refusal = "the update list is not signed: nothing at " + signature_url;
        return result;
    }
    if (!verify_signature(list_signature_message(*list), *signature, keys)) {
        result.refusal = "the update list's signature at " + signature_url +
                         " is not the vendor's: the list is ignored";
        return result;
    }
    result.text = std::move(list);
    return result;
}

} // namespace movara
