#pragma once
// The update window TForm_Update: downloads the files the update check listed, with a
// counter and a gauge, then hands them to the upgrade helper and ends the program.
// Created once at start-up and shown modally by the check. The transfers run on the
// download's worker thread (update_download.h); this window only renders what it
// reports, in order, on the GUI thread.

#include "base/app_paths.h"
#include "platform/http.h"
#include "update/update_check.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace movara {

class UpdateDownload;
struct DownloadEvent;

// round(value / maximum * 100) followed by " %" (halves to even); "0 %" while the
// maximum is 0.
std::string gauge_text(int64_t value, int64_t maximum);

class TForm_Update : public QDialog {
    Q_OBJECT
public:
    // What the window needs from the rest of the program; tests hand in their own.
    struct Services {
        std::function<std::unique_ptr<Http>()> make_http;
        UpdatePrompts* prompts = nullptr;
        // Starts the helper at this path with no arguments, not waiting for it.
        std::function<bool(const std::string& helper)> start_helper;
        // Ends the program (after the helper has been started).
        std::function<void()> end_program;
        // The running executable's file name, the first line of Update.dat.
        std::string program_name;
    };

    explicit TForm_Update(QWidget* parent = nullptr);
    ~TForm_Update() override;

    void attach(const AppPaths& paths, Services services);

    // Filled by the check before the window is shown: the files' URLs and their folder
    // lines, in list order.
    std::vector<std::string> DownloadUrls;
    std::vector<std::string> DownloadFolders;
    // The list's version text, which every file is signed for.
    std::string DownloadVersion;

    QLabel* Label6 = nullptr;             // "Updating ..."
    QLabel* Label1 = nullptr;             // "[i/n]"
    QProgressBar* Gauge1 = nullptr;       // the current file, with its text
    QPushButton* Button_OK = nullptr;     // "Download Now", hidden: Timer1 presses it
    QPushButton* bsSkinButton2 = nullptr; // "Cancel"
    QTimer* Timer1 = nullptr;             // starts the download once the window shows

    int64_t gaugeValue() const { return gaugeValue_; }
    int64_t gaugeMaximum() const { return gaugeMax_; }

    void Button_OKClick();
    void bsSkinButton2Click();

signals:
    // The download ended and the window has done what its ending asks (for tests
    // and for the program's own bookkeeping).
    void downloadEnded(int end);

protected:
    void showEvent(QShowEvent* event) override;
    // Escape and the window's close box act as Cancel.
    void reject() override;

private:
    void Timer1Timer();
    void drain();
    void handle(const DownloadEvent& event);
    void finish(const DownloadEvent& event);
    void closeWindow();
    void renderGauge();

    AppPaths paths_;
    Services services_;
    std::unique_ptr<Http> http_;
    std::unique_ptr<UpdateDownload> download_;
    int64_t gaugeValue_ = 0;
    int64_t gaugeMax_ = 0;
    bool asking_ = false;
    bool cancelled_ = false;
};

} // namespace movara
