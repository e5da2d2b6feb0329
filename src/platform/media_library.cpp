#include "platform/media_library.h"

#include "media/media_api.h"

#include <dlfcn.h>

namespace movara {

MediaLibrary::~MediaLibrary() {
    // Deliberately not dlclose'd: objects created by the library may outlive this
    // loader during shutdown, and the process is ending anyway.
}

bool MediaLibrary::load(const std::string& folder) {
    if (loaded()) {
        return true;
    }
    std::string path = folder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += kFileName;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error_ = why != nullptr ? why : "cannot load " + path;
        return false;
    }
    using EntryFn = media::MediaApi* (*)(int);
    auto entry = reinterpret_cast<EntryFn>(dlsym(handle, "movara_media_api"));
    media::MediaApi* api = entry != nullptr ? entry(media::kMediaApiVersion) : nullptr;
    if (api == nullptr) {
        error_ = path + " is not a media library of this version of Movara";
        dlclose(handle);
        return false;
    }
    handle_ = handle;
    api_ = api;
    error_.clear();
    return true;
}

} // namespace movara
