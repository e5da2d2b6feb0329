// movara-convert: converts files with a profile of the catalogue from the command line,
// the way the program converts a job, without a window.

#include "base/app_paths.h"
#include "base/settings.h"
#include "cli/convert_args.h"
#include "cli/convert_job.h"
#include "cli/convert_run.h"
#include "cli/worker_mode.h"
#include "conversion/worker_engine.h"
#include "media/media_api.h"
#include "media/prober.h"
#include "platform/convert_lock.h"
#include "platform/machine.h"
#include "platform/media_library.h"
#include "profiles/catalogue.h"
#include "profiles/user_profiles.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Raised by the signal handler and read by the workers through the reference given to
// convert_files. It is never lowered, so one Ctrl-C ends the whole run.
std::atomic<bool> interrupted{false};

// Little more than a store to an atomic is allowed in a signal handler; the stopping itself is
// done by the workers when they next look at the flag.
extern "C" void on_interrupt(int) {
    interrupted = true;
}

void watch_interrupts() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Falls back to 80 when the descriptor is no terminal, and also when a terminal reports a width of
// 0.
int terminal_columns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// Hands the status back so that main can return the call's result directly. The hint to --help is
// added for usage errors only.
int refuse(const std::string& why, int status) {
    std::fprintf(stderr, "movara-convert: %s\n", why.c_str());
    if (status == movara::cli::kExitUsage) {
        std::fprintf(stderr, "Try 'movara-convert --help'.\n");
    }
    return status;
}

// Works on the text alone, so the folder need not exist yet: "../out" given in /data/in becomes
// /data/out. If the current folder cannot be found, the text is returned as given.
std::string absolute_folder(const std::string& folder) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(folder, ec);
    return ec ? folder : absolute.lexically_normal().string();
}

// One task for the program's or our own WorkerEngine, spoken over stdin and stdout.
int worker_main() {
    using namespace movara;
    const int in = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0) {
        return 2;
    }
    // Nothing else may write into the conversation: what a library prints goes to
    // stderr, and nothing reads the conversation's input but the worker.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
    }
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    setenv("SVT_LOG", "1", 0);

    const AppPaths paths = AppPaths::for_running_program();
    MediaLibrary media;
    return cli::run_worker(in, out, [&](std::string& why) -> media::MediaApi* {
        if (!hold_convert_lock()) {
            why = "Movara is being updated or removed right now; try again when that has finished";
            return nullptr;
        }
        if (!media.load(paths.libav_dir())) {
            why = "Can not find required files, please reinstall! (" + media.error() + ")";
            return nullptr;
        }
        return &media.api();
    });
}

} // namespace

int main(int argc, char** argv) {
    using namespace movara;
    using namespace movara::cli;

    if (argc == 2 && std::string_view(argv[1]) == "--worker") {
        return worker_main();
    }

    const auto parsed = parse_convert_args(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.args) {
        return refuse(parsed.error, kExitUsage);
    }
    const ConvertArgs& args = *parsed.args;
    if (args.command == Command::Help) {
        std::fputs(usage_text().c_str(), stdout);
        return kExitOk;
    }
    // Held until the end: an update or the uninstaller waits for it.
    if (!hold_convert_lock()) {
        return refuse("Movara is being updated or removed right now; try again when that "
                      "has finished",
                      kExitInstallation);
    }

    const AppPaths paths = AppPaths::for_running_program();
    const auto lines = read_text_lines(paths.format_dat());
    if (!lines) {
        return refuse("cannot read the profile catalogue " + paths.format_dat(), kExitInstallation);
    }
    auto catalogue = parse_catalogue(*lines);
    if (!catalogue.ok()) {
        return refuse(paths.format_dat() + " line " + std::to_string(catalogue.error().line) +
                          ": " + catalogue.error().message,
                      kExitInstallation);
    }
    // The user's saved profiles follow the built-in ones, numbered as the program
    // numbers them.
    TProfileTable& table = catalogue.value().ProfileTable;
    load_user_profiles(paths.user_ini(), table, catalogue.value().LastBuiltInProfile);

    if (args.command == Command::ListProfiles) {
        for (size_t i = 0; i < table.size(); ++i) {
            std::printf("%s\n", profile_list_line(table[i], static_cast<int>(i)).c_str());
        }
        return kExitOk;
    }

    if (args.profile >= static_cast<int>(table.size())) {
        return refuse("there is no profile " + std::to_string(args.profile) +
                          (table.empty()
                               ? std::string("; the catalogue is empty")
                               : "; profiles are 0 to " + std::to_string(table.size() - 1) +
                                     " (see --list-profiles)"),
                      kExitUsage);
    }

    MediaLibrary media;
    if (!media.load(paths.libav_dir())) {
        return refuse("Can not find required files, please reinstall! (" + media.error() + ")",
                      kExitInstallation);
    }

    const Settings settings(paths);
    RunRequest request;
    request.table = &table;
    request.profile = args.profile;
    request.files = args.files;
    request.jobs = args.jobs;
    request.json = args.json;
    request.source_rate = args.source_rate;
    request.subtitles = args.subtitles;
    request.sound_tracks = args.sound_tracks;
    // Each file in a worker process: a file that crashes its converter fails alone.
    request.make_engine = [&] { return make_worker_engine(media.api(), paths.program_dir); };
    request.settings.output_dir =
        args.output_dir ? absolute_folder(*args.output_dir) : usable_output_dir(settings);
    request.settings.clip_mode =
        settings.boolean(keys::ClipMode) ? ClipMode::Accuracy : ClipMode::Speed;
    if (request.jobs == kAutomaticJobs) {
        request.jobs = automatic_jobs(*media.api().create_prober(), request, this_machine());
    }

    // SVT-AV1 prints its settings and statistics to the terminal unless told
    // otherwise, between our progress lines; errors only, unless the user asked for
    // more. Set before any thread exists (the environment is not thread-safe).
    setenv("SVT_LOG", "1", 0);

    Console console;
    console.bar = isatty(STDERR_FILENO) == 1;
    console.columns = terminal_columns(STDERR_FILENO);

    watch_interrupts();
    return convert_files(media.api(), request, console, interrupted);
}
