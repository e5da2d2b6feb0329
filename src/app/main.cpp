// Process entry: one instance per session, the windows created once in order, the
// splash, then the main window's message loop.

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/splash_window.h"
#include "base/app_state.h"
#include "controls/telling_desktop_open.h"
#include "conversion/progress_window.h"
#include "editing/clip_editor.h"
#include "editing/crop_editor.h"
#include "editing/effects_editor.h"
#include "editing/merge_editor.h"
#include "jobs/command_line_files.h"
#include "jobs/info_dialog.h"
#include "platform/desktop_open.h"
#include "platform/media_library.h"
#include "platform/power.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"
#include "preferences/preferences_dialog.h"
#include "profiles/save_profile_dialog.h"
#include "profiles/settings_dialog.h"
#include "update/about_dialog.h"
#include "update/update_controller.h"
#include "update/update_dialog.h"
#include "update/update_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using namespace movara;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Movara"));
    QApplication::setApplicationDisplayName(QStringLiteral("Movara"));
    QApplication::setDesktopFileName(QStringLiteral("movara"));

    // Before the instance lock: from the moment another start could find this process,
    // SIGTERM and SIGINT end it the way File > Exit does.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app,
                     [] { QCoreApplication::exit(0); });

    std::vector<std::string> args;
    for (const QString& arg : QCoreApplication::arguments().mid(1)) {
        args.push_back(arg.toStdString());
    }
    const std::vector<std::string> files =
        command_line_files(args, QDir::currentPath().toStdString());
    QStringList file_list;
    for (const std::string& file : files) {
        file_list.append(QString::fromStdString(file));
    }
    SingleInstance instance;
    if (!instance.claim(file_list)) {
        return 0; // the running instance has its files and has been asked to come forward
    }

    // A compact sans face: the windows are laid out in fixed pixel positions.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    QFile style(QStringLiteral(":/style/movara.qss"));
    if (style.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(style.readAll()));
    }

    AppState state;
    state.paths = AppPaths::for_running_program();
    MediaLibrary media;
    // Every web page, mail address and folder opens through this one, which says so
    // when the desktop has nothing to open it with.
    SystemDesktopOpen system_desktop;
    TellingDesktopOpen desktop(system_desktop);

    // Created once, in this order, and kept until the process ends: the main window
    // first, then the windows it hands work to. Each editor joins this order when it
    // is built.
    Program program(state, media, desktop);
    if (!program.FormCreate()) {
        return 1;
    }
    TForm1& Form1 = program.form();
    QObject::connect(&instance, &SingleInstance::activationRequested, &Form1,
                     &TForm1::bringToFront);
    // Queued: the files are added after the socket's answer has gone out.
    QObject::connect(
        &instance, &SingleInstance::filesReceived, &Form1,
        [&program](const QStringList& handed) {
            std::vector<std::string> paths;
            for (const QString& file : handed) {
                paths.push_back(file.toStdString());
            }
            program.jobList().openFiles(paths);
        },
        Qt::QueuedConnection);
    TForm_Convert Form_Convert(&Form1);
    TForm_seting Form_seting(&Form1);
    TForm_effect Form_effect(&Form1);
    TForm_Merge Form_Merge(&Form1);
    TForm_SavePro Form_SavePro(&Form1);
    TForm_clip Form_clip(&Form1);
    TForm_Preferences Form_Preferences(&Form1);
    TForm_info Form_info(&Form1, &desktop);
    auto logo_flash = std::make_unique<Tlogo_flash>();
    TForm_About Form_About(&Form1, &desktop);
    TForm_crop Form_crop(&Form1);
    TForm_Update Form_Update(&Form1);
    program.setDialogs(&Form_info, &Form_About);
    program.setProfileDialogs(&Form_seting, &Form_SavePro);
    const std::unique_ptr<Power> power = make_logind_power();
    program.setRunWindows(&Form_Convert, &Form_Preferences, *power);
    program.setEffectEditor(&Form_effect);
    program.setMergeEditor(&Form_Merge);
    program.setCropEditor(&Form_crop);
    program.setClipEditor(&Form_clip);

    // Updates: "Update Now" in the preferences, and the automatic check each time the
    // main window shows. A finished download ends the program so the helper can
    // install it.
    MessageBoxPrompts updatePrompts(&Form1);
    Form_Update.attach(state.paths, {make_program_http, &updatePrompts, start_detached,
                                     [&Form1] {
                                         Form1.close();
                                         QApplication::quit();
                                     },
                                     running_program_name()});
    UpdateController updates(state.paths, Form_Update,
                             {make_program_http, &updatePrompts, &desktop,
                              [&Form_Preferences] { return Form_Preferences.isVisible(); }});
    updates.setButton(Form_Preferences.Button_now);
    QObject::connect(Form_Preferences.Button_now, &QPushButton::clicked, &updates,
                     &UpdateController::CheckNow);
    updates.checkWhenShown(&Form1);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        logo_flash->move(area.x() + area.width() / 2 - logo_flash->width() / 2,
                         area.y() + area.height() / 2 - logo_flash->height() / 2);
    }
    // A quit signal also closes the main window as File > Exit does (a started run's
    // engine is stopped); leaving every event loop, a modal window's included, ends
    // the program.
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &Form1,
                     [&Form1] { Form1.close(); });

    logo_flash->exec();
    logo_flash.reset();
    if (quitSignals.requested()) {
        return 0; // the signal came while the splash was showing
    }

    Form1.show();
    QTimer::singleShot(0, &Form1, [&program, files] { program.FormShown(files); });
    const int code = app.exec();
    // Ended in order (File > Exit, closing the window, a quit signal, an update): the
    // job list's copy is not needed. A kill or a crash never comes here.
    program.endSession();
    return code;
}
