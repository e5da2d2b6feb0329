#pragma once
// The uninstaller's one window: a white status panel, the entry being deleted and a
// progress bar. It reads Uninstall.txt beside the executable, removes the entries in
// file order, one step at a time so the window keeps painting, and ends with a
// message. Which entries may go is decided by install_bounds; the window only shows.

#include "movara_lock.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace uninstaller {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The pauses that let the user follow the removal.
    struct Pace {
        int first_tick_ms = 1000; // Timer1
        int settle_ms = 200;      // after the first paint
        int walk_ms = 1000;       // before each "<SDIR>" entry
        int file_ms = 10;         // after each deleted path
    };
    using OpenUrl = std::function<void(const QUrl&)>;

    static constexpr char kProductPage[] = "https://movara.example.org/converter/";

    // `executable_path` decides the folder (and Uninstall.txt) and whether to ask;
    // `open_url` hands the product page to the desktop.
    TForm1(const QString& executable_path, OpenUrl open_url, Pace pace);
    TForm1(const QString& executable_path, OpenUrl open_url)
        : TForm1(executable_path, std::move(open_url), Pace{}) {}

    // Start-up: refuses while Movara runs, asks under the program's own name, loads
    // the list. False when the program is to end without showing the window.
    bool FormCreate();

    // Entries refused because they lie outside the installation.
    const QStringList& refusedEntries() const { return refused_; }

    QWidget* Panel1;
    QLabel* Label1;  // "Uninstall Status"
    QLabel* Label2;  // the explanation
    QLabel* Label3;  // "Uninstall Movara..."
    QLabel* Label30; // the path being deleted
    QLabel* Image1;
    QProgressBar* ProgressBar1;
    QListWidget* ListBox1; // the lines of Uninstall.txt, never shown
    QTimer Timer1;

signals:
    // Every entry has been handled and the success message closed.
    void removalFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Timer1Timer();
    void removeLine(int line);
    int waitBefore(int line) const;
    void finish();

    QString executable_path_;
    OpenUrl open_url_;
    Pace pace_;
    QString folder_; // ends with "/"
    bool abort_ = false;
    bool removing_ = false;
    QStringList refused_;
    MovaraLock lock_;
};

} // namespace uninstaller
