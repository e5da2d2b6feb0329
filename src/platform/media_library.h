#pragma once
// Loads the media layer from the program folder's LibAV/ at run time, so that a
// missing or broken installation is reported to the user instead of failing in the
// dynamic loader before the program starts.

#include <string>

namespace movara::media {
class MediaApi;
}

namespace movara {

class MediaLibrary {
public:
    static constexpr const char* kFileName = "libmovara_media.so";

    MediaLibrary() = default;
    ~MediaLibrary();
    MediaLibrary(const MediaLibrary&) = delete;
    MediaLibrary& operator=(const MediaLibrary&) = delete;

    bool loaded() const { return api_ != nullptr; }
    // Loads kFileName from `folder`. False, with error() saying why, when the file is
    // missing, cannot be loaded or is of another version.
    bool load(const std::string& folder);
    const std::string& error() const { return error_; }

    // Only valid while loaded().
    media::MediaApi& api() const { return *api_; }

private:
    void* handle_ = nullptr;
    media::MediaApi* api_ = nullptr;
    std::string error_;
};

} // namespace movara
