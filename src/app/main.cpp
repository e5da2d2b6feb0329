// Process entry: one instance per session, the program's windows (app/program.h), the
// splash, then the main window's message loop.

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/splash_window.h"
#include "base/app_state.h"
#include "base/preferences.h"
#include "base/settings.h"
#include "controls/look_apply.h"
#include "controls/telling_desktop_open.h"
#include "jobs/command_line_files.h"
#include "platform/desktop_open.h"
#include "platform/media_library.h"
#include "platform/power.h"
#include "platform/quit_signals.h"
#include "platform/recent_files.h"
#include "platform/single_instance.h"
#include "update/update_prompts.h"
#include "update/update_resume.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using namespace movara;

namespace {

std::vector<std::string> paths_of(const QStringList& list) {
    std::vector<std::string> paths;
    for (const QString& path : list) {
        paths.push_back(path.toStdString());
    }
    return paths;
}

QStringList list_of(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& path : paths) {
        list.append(QString::fromStdString(path));
    }
    return list;
}

// A compact sans face: the windows are laid out in fixed pixel positions.
void apply_font() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
}

// The splash, centred on the primary screen, until its fade has ended.
void show_splash() {
    Tlogo_flash splash;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        splash.move(area.x() + area.width() / 2 - splash.width() / 2,
                    area.y() + area.height() / 2 - splash.height() / 2);
    }
    splash.exec();
}

} // namespace

int main(int argc, char** argv) {
    resume_interrupted_update(); // an update stopped half-way is finished first
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Movara"));
    QApplication::setApplicationDisplayName(QStringLiteral("Movara"));
    QApplication::setDesktopFileName(QStringLiteral("movara"));

    // Before the instance lock: from the moment another start could find this process,
    // SIGTERM and SIGINT end it the way File > Exit does.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app,
                     [] { QCoreApplication::exit(0); });

    const std::vector<std::string> files = command_line_files(
        paths_of(QCoreApplication::arguments().mid(1)), QDir::currentPath().toStdString());
    SingleInstance instance;
    if (!instance.claim(list_of(files))) {
        return 0; // the running instance has its files and has been asked to come forward
    }
    apply_font();

    AppState state;
    state.paths = AppPaths::for_running_program();
    // The scheme the user chose, or the desktop's: before the first window is made.
    const auto appearance =
        static_cast<Appearance>(Settings(state.paths).integer(keys::Appearance));
    LookKeeper look(appearance >= Appearance::System && appearance <= Appearance::Dark
                        ? appearance
                        : Appearance::System);
    MediaLibrary media;
    // Every web page, mail address and folder opens through this one, which says so
    // when the desktop has nothing to open it with.
    SystemDesktopOpen system_desktop;
    TellingDesktopOpen desktop(system_desktop);
    const std::unique_ptr<Power> power = make_logind_power();
    const RecentFiles recent;
    Program program(state, media,
                    {desktop, *power, make_program_http, [&recent](const std::string& file) {
                         recent.add(QString::fromStdString(file));
                     }});
    if (!program.FormCreate()) {
        return 1;
    }
    TForm1& window = program.form();
    program.preferences().appearance_changed = [&look](Appearance chosen) {
        look.setAppearance(chosen);
    };
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &TForm1::bringToFront);
    // Queued: the files are added after the socket's answer has gone out.
    QObject::connect(
        &instance, &SingleInstance::filesReceived, &window,
        [&program](const QStringList& handed) { program.jobList().openFiles(paths_of(handed)); },
        Qt::QueuedConnection);
    // A quit signal also closes the main window as File > Exit does (a started run's
    // engine is stopped); leaving every event loop, a modal window's included, ends
    // the program.
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window,
                     [&window] { window.close(); });

    show_splash();
    if (quitSignals.requested()) {
        return 0; // the signal came while the splash was showing
    }
    window.show();
    QTimer::singleShot(0, &window, [&program, files] { program.FormShown(files); });
    const int code = app.exec();
    // Ended in order (File > Exit, closing the window, a quit signal, an update): the
    // job list's copy is not needed. A kill or a crash never comes here.
    program.endSession();
    return code;
}
