// The uninstaller: removes what Uninstall.txt beside it lists, then says so.

#include "uninstall_window.h"

#include <QApplication>
#include <QDesktopServices>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Movara Uninstall"));
    QApplication::setApplicationDisplayName(QStringLiteral("Movara Uninstall"));

    // The system's resolved path of this executable: its folder is the installation,
    // its file name decides whether to ask first.
    uninstaller::TForm1 Form1(QCoreApplication::applicationFilePath(),
                              [](const QUrl& url) { QDesktopServices::openUrl(url); });
    if (!Form1.FormCreate()) {
        return 0;
    }
    Form1.show();
    return app.exec();
}
