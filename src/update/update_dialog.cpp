#include "update/update_dialog.h"

#include "update/help_links.h"
#include "update/signature.h"
#include "update/update_download.h"
#include "update/update_files.h"
#include "update/update_schedule.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <cmath>
#include <filesystem>

namespace movara {

namespace {

// The parent owns the widget and deletes it, so the returned pointer must not be deleted by the
// caller.
template <class W> W* place(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// The gauge's own range: a QProgressBar holds an int, a file's length may not fit.
constexpr int kGaugeSteps = 1000;

} // namespace

std::string gauge_text(int64_t value, int64_t maximum) {
    if (maximum <= 0) {
        return "0 %";
    }
    // nearbyint() follows the current rounding mode, by default halves to even: 1 of 8 is 12.5 and
    // gives "12 %", 3 of 8 is 37.5 and gives "38 %".
    const double percent =
        std::nearbyint(static_cast<double>(value) * 100.0 / static_cast<double>(maximum));
    return std::to_string(static_cast<int64_t>(percent)) + " %";
}

TForm_Update::TForm_Update(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_Update"));
    setWindowTitle(QStringLiteral("Updating"));
    setModal(true);
    // CustomizeWindowHint switches off the default title bar hints, leaving just the title and the
    // close box named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(436, 145);

    Label6 = place<QLabel>(this, "Label6", 16, 14, 300, 20);
    Label6->setText(QStringLiteral("Updating ..."));
    Label1 = place<QLabel>(this, "Label1", 360, 14, 60, 20);
    Label1->setText(QStringLiteral("[1/1]"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setAccessibleName(QStringLiteral("File"));
    Gauge1 = place<QProgressBar>(this, "Gauge1", 16, 44, 404, 24);
    Gauge1->setRange(0, kGaugeSteps);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(true);
    Gauge1->setFormat(QStringLiteral("0 %"));
    Gauge1->setAccessibleName(QStringLiteral("Download progress"));
    Button_OK = place<QPushButton>(this, "Button_OK", 240, 104, 90, 28);
    Button_OK->setText(QStringLiteral("Download Now"));
    Button_OK->hide();
    bsSkinButton2 = place<QPushButton>(this, "bsSkinButton2", 340, 104, 80, 28);
    bsSkinButton2->setText(QStringLiteral("Cancel"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TForm_Update::Timer1Timer);
    connect(Button_OK, &QPushButton::clicked, this, &TForm_Update::Button_OKClick);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TForm_Update::bsSkinButton2Click);
}

TForm_Update::~TForm_Update() {
    // The worker ends before the window its wake-ups are addressed to.
    download_.reset();
}

void TForm_Update::attach(const AppPaths& paths, Services services) {
    paths_ = paths;
    services_ = std::move(services);
}

void TForm_Update::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window restored by the window system is not a new run; going on would reset the gauge and
    // start the download again.
    if (event->spontaneous()) {
        return;
    }
    Label1->setText(QStringLiteral("[1/%1]").arg(DownloadUrls.size()));
    // A zero value also lets Cancel close the window without a question until the first bytes
    // arrive.
    gaugeValue_ = 0;
    gaugeMax_ = 0;
    renderGauge();
    Timer1->start();
}

void TForm_Update::Timer1Timer() {
    // The timer repeats by default, so stopping it here makes it fire once per showing.
    Timer1->stop();
    Button_OKClick();
}

void TForm_Update::Button_OKClick() {
    if (download_) {
        download_->cancel();
        download_.reset();
    }
    cancelled_ = false;
    Button_OK->setEnabled(false);
    DownloadPlan plan;
    plan.program_dir = canonical_program_dir(paths_.program_dir);
    for (std::size_t i = 0; i < DownloadUrls.size(); ++i) {
        plan.entries.push_back(
            {DownloadUrls[i], i < DownloadFolders.size() ? DownloadFolders[i] : std::string()});
    }
    plan.version = DownloadVersion;
    plan.current = read_version(kVersionText);
    plan.keys = update_public_keys(Settings(paths_));
    http_ = services_.make_http();
    download_ = std::make_unique<UpdateDownload>(*http_, std::move(plan), [this] {
        // On the download's worker thread: only ask the GUI thread to drain.
        QMetaObject::invokeMethod(
            this, [this] { drain(); }, Qt::QueuedConnection);
    });
    download_->start();
}

void TForm_Update::bsSkinButton2Click() {
    // Only a download under way is worth the question; once it has ended (the program
    // closing its windows on the way out after an update, say) Cancel just closes.
    if (gaugeValue_ > 0 && download_) {
        asking_ = true;
        const bool sure = services_.prompts->confirm(MessageKind::Warning, kCancelDownloadQuestion);
        asking_ = false;
        if (!sure) {
            drain(); // what arrived while the question was open
            return;
        }
    }
    cancelled_ = true;
    if (download_) {
        download_->cancel();
    }
    closeWindow();
    drain();
}

void TForm_Update::reject() {
    bsSkinButton2Click();
}

void TForm_Update::closeWindow() {
    Timer1->stop();
    Button_OK->setEnabled(true);
    // Cancel closes the window and finish() calls this again later; the test keeps done() from
    // running twice. Calling done() directly also avoids reject(), which would lead back to
    // Cancel.
    if (isVisible()) {
        QDialog::done(QDialog::Rejected);
    }
}

void TForm_Update::drain() {
    if (asking_ || !download_) {
        return;
    }
    // The loop owns the returned vector, so `event` stays valid even when handling it destroys
    // `download_`.
    for (const DownloadEvent& event : download_->take_events()) {
        handle(event);
        if (!download_) {
            return; // the ending has been handled
        }
    }
}

void TForm_Update::renderGauge() {
    // Scales bytes to gauge steps: 1500 of 4000 gives 1500 * 1000 / 4000 = 375. The clamp below
    // covers a transfer that delivers more than was announced, and an unknown or zero length shows
    // as 0.
    const int64_t steps = gaugeMax_ > 0 ? gaugeValue_ * kGaugeSteps / gaugeMax_ : 0;
    Gauge1->setValue(static_cast<int>(std::clamp<int64_t>(steps, 0, kGaugeSteps)));
    Gauge1->setFormat(QString::fromStdString(gauge_text(gaugeValue_, gaugeMax_)));
}

void TForm_Update::handle(const DownloadEvent& event) {
    switch (event.kind) {
    case DownloadEvent::Kind::FileStarted:
        gaugeMax_ = event.length;
        gaugeValue_ = 0;
        renderGauge();
        Label1->setText(QStringLiteral("[%1/%2]").arg(event.index).arg(event.count));
        break;
    case DownloadEvent::Kind::Progress:
        gaugeValue_ = event.received;
        renderGauge();
        break;
    case DownloadEvent::Kind::AllReceived:
        // Only the text changes here: the signatures are still to be checked, and the ending comes
        // with Finished.
        Gauge1->setFormat(QStringLiteral("100 %"));
        break;
    case DownloadEvent::Kind::Finished:
        finish(event);
        break;
    }
}

void TForm_Update::finish(const DownloadEvent& event) {
    // The worker is joined before `http_` goes, as it may still be returning from its last post.
    // With `download_` reset before any message box opens, a drain() from the box's event loop
    // returns at once.
    download_->wait();
    download_.reset();
    http_.reset();
    const std::string program_dir = canonical_program_dir(paths_.program_dir);
    const auto end = event.end;
    if (cancelled_) {
        // The user's Cancel came after the last file: nothing is installed.
        UpdateDownload::discard(program_dir);
    } else if (end == DownloadEnd::NoContentLength) {
        // For this ending and for Failed the worker has already removed the staged files, so a
        // message is all that is left to do.
        services_.prompts->message(MessageKind::Error, kNoConnectionMessage);
    } else if (end == DownloadEnd::Failed) {
        services_.prompts->message(MessageKind::Error, kDownloadErrorMessage);
    } else if (end == DownloadEnd::Done) {
        services_.prompts->message(MessageKind::Information, kDownloadFinishedMessage);
        const std::filesystem::path dat = std::filesystem::path(program_dir) / kUpdateDat;
        // The order matters: Update.dat has to be in place before the helper starts, and the
        // helper is not started when writing it fails.
        const bool handed_over =
            write_file_atomically(dat, format_update_dat({services_.program_name, event.files})) &&
            services_.start_helper(program_dir + kUpgradeProgram);
        if (handed_over) {
            Settings settings(paths_);
            restart_day_count(settings, today_text());
            services_.end_program();
        } else {
            // No helper, nothing to hand over: the installation stays as it is.
            std::error_code ec;
            // Update.dat goes too, so that no list is left naming staged files that the next line
            // deletes.
            std::filesystem::remove(dat, ec);
            UpdateDownload::discard(program_dir);
            services_.prompts->message(MessageKind::Error, kDownloadErrorMessage);
        }
    }
    closeWindow();
    emit downloadEnded(static_cast<int>(end));
}

} // namespace movara
