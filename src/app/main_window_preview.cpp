// The main window's preview pane: the player and the snapshot writer of the media
// layer, the pane's controls and its handlers, and the preferences the snapshot
// reads. The rules live in preview/preview_controller.*.

#include "app/main_window.h"

#include "base/app_state.h"
#include "base/preferences.h"
#include "media/image_writer.h"
#include "media/media_api.h"
#include "media/player.h"
#include "platform/desktop_open.h"
#include "platform/media_library.h"
#include "preview/preview_pane.h"

#include <optional>

namespace movara {

// The snapshot settings of the live preferences (those of the preferences dialog once
// the run's windows are there, else read from Setup.ini), and the desktop the run
// was given.
class TForm1::SnapshotPrefs final : public SnapshotSettings, public DesktopOpen {
public:
    explicit SnapshotPrefs(TForm1& form) : form_(form) {}

    std::string snapshot_folder() const override { return prefs().snapshot_folder(); }
    int snapshot_format() const override { return prefs().snapshot_format(); }
    int64_t snapshot_count() const override { return prefs().snapshot_count(); }
    void set_snapshot_count(int64_t count) override { prefs().set_snapshot_count(count); }

    bool open_url(const std::string& url) override { return desktop().open_url(url); }
    bool open_local(const std::string& path) override { return desktop().open_local(path); }

private:
    Preferences& prefs() const {
        if (form_.runHost_) {
            return form_.preferences();
        }
        if (!own_) {
            own_.emplace(form_.state_.paths);
        }
        return *own_;
    }
    DesktopOpen& desktop() const {
        return form_.desktop_ != nullptr ? *form_.desktop_ : system_desktop_open();
    }

    TForm1& form_;
    mutable std::optional<Preferences> own_;
};

void TForm1::SnapshotPrefsDeleter::operator()(SnapshotPrefs* prefs) const {
    delete prefs;
}

void TForm1::createPreview() {
    player_ = media_.api().create_player();
    imageWriter_ = media_.api().create_image_writer();
    snapshotPrefs_.reset(new SnapshotPrefs(*this));
    previewPane_->attach(*player_, *imageWriter_, *snapshotPrefs_, *snapshotPrefs_);
    previewPane_->controller()->FormCreate();
}

PreviewPort& TForm1::preview() {
    if (previewPane_ != nullptr && previewPane_->controller() != nullptr) {
        return *previewPane_->controller();
    }
    return idlePreview_;
}

PreviewController* TForm1::previewController() const {
    return previewPane_ != nullptr ? previewPane_->controller() : nullptr;
}

} // namespace movara
