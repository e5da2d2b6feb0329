// Process entry: one instance per session, the windows created once in order, the
// splash, then the main window's message loop.

#include "app/main_window.h"
#include "app/preferences_dialog.h"
#include "app/splash_window.h"
#include "base/app_state.h"
#include "conversion/progress_window.h"
#include "editing/clip_editor.h"
#include "editing/crop_editor.h"
#include "editing/effects_editor.h"
#include "editing/merge_editor.h"
#include "jobs/info_dialog.h"
#include "platform/desktop_open.h"
#include "platform/media_library.h"
#include "platform/power.h"
#include "platform/single_instance.h"
#include "profiles/save_profile_dialog.h"
#include "profiles/settings_dialog.h"
#include "update/about_dialog.h"
#include "update/update_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QScreen>

#include <memory>

using namespace movara;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Movara"));
    QApplication::setApplicationDisplayName(QStringLiteral("Movara"));
    QApplication::setDesktopFileName(QStringLiteral("movara"));

    SingleInstance instance;
    if (!instance.claim()) {
        return 0; // the running instance has been asked to come forward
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

    // Created once, in this order, and kept until the process ends. The main window
    // comes first because the settings dialog connects to it.
    TForm1 Form1(state, media);
    if (!Form1.FormCreate()) {
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &Form1,
                     &TForm1::bringToFront);
    TForm_Convert Form_Convert(&Form1);
    TForm_seting Form_seting(&Form1);
    TForm_effect Form_effect(&Form1);
    TForm_Merge Form_Merge(&Form1);
    TForm_SavePro Form_SavePro(&Form1);
    TForm_clip Form_clip(&Form1);
    TForm_Preferences Form_Preferences(&Form1);
    TForm_info Form_info(&Form1);
    auto logo_flash = std::make_unique<Tlogo_flash>();
    TForm_About Form_About(&Form1);
    TForm_crop Form_crop(&Form1);
    TForm_Update Form_Update(&Form1);
    Form1.setDialogs(&Form_info, &Form_About);
    Form1.setProfileDialogs(&Form_seting, &Form_SavePro);
    const std::unique_ptr<Power> power = make_logind_power();
    Form1.setRunWindows(&Form_Convert, &Form_Preferences, system_desktop_open(), *power);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        logo_flash->move(area.x() + area.width() / 2 - logo_flash->width() / 2,
                         area.y() + area.height() / 2 - logo_flash->height() / 2);
    }
    logo_flash->exec();
    logo_flash.reset();

    Form1.show();
    return app.exec();
}
