#include "jobs/available_commands.h"

namespace movara {

CommandEnabling available(CommandEnabling e) {
    // The clip and crop editors and the profile button's window.
    e.button_clip = false;
    e.Button_Crop = false;
    e.Clip1 = false;
    e.Crop1 = false;
    e.Button_profile = false;
    return e;
}

PopupEnabling available(PopupEnabling e) {
    e.AddClip1 = false;
    e.AddCrop1 = false;
    return e;
}

} // namespace movara
