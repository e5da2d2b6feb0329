/*
 * Turns an after-done index into a set of flags, then carries out the flagged steps through the
 * caller's ports in a fixed order.
 */
#include "conversion/after_done.h"

#include "platform/desktop_open.h"
#include "platform/power.h"

namespace movara {

AfterDoneSteps after_done_steps(int index) {
    AfterDoneSteps s;
    // An index outside the enum matches no case, so every flag stays false.
    switch (static_cast<AfterDone>(index)) {
    case AfterDone::NoAction:
        break;
    case AfterDone::Exit:
        s.finish = s.start_close_timer = true;
        break;
    case AfterDone::OpenFolder:
        s.open_output_folder = true;
        break;
    case AfterDone::ExitAndOpenFolder:
        s.finish = s.open_output_folder = s.start_close_timer = true;
        break;
    case AfterDone::Restart:
        s.reboot = true;
        break;
    case AfterDone::ShutDown:
        s.power_off = true;
        break;
    }
    return s;
}

void run_after_done(int index, const std::string& output_folder, AfterDonePorts& ports) {
    const AfterDoneSteps s = after_done_steps(index);
    // Calling an empty std::function throws, so an unset callback is skipped. Index 3 runs finish,
    // then the folder, then the close timer.
    if (s.finish && ports.finish) {
        ports.finish();
    }
    if (s.open_output_folder) {
        ports.desktop.open_local(output_folder);
    }
    if (s.start_close_timer && ports.start_close_timer) {
        ports.start_close_timer();
    }
    if (s.reboot) {
        ports.power.reboot();
    }
    if (s.power_off) {
        ports.power.power_off();
    }
}

} // namespace movara
