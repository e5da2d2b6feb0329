#include "jobs/available_commands.h"

namespace movara {

CommandEnabling available(CommandEnabling e) {
    // The profile button's window.
    e.Button_profile = false;
    return e;
}

PopupEnabling available(PopupEnabling e) {
    return e;
}

} // namespace movara
