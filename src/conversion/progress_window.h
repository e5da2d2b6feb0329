#pragma once
// The progress window of a conversion run. Created once at start-up and shown
// modally for each run; it shows the run's view and passes the user's commands to
// the run, which holds every rule.

#include <QDialog>
#include <QImage>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace movara {

namespace media {
struct RgbPicture;
}
class ConversionRun;
struct ProgressView;

// A black box showing the last preview picture scaled to fit, centred.
class PreviewBox : public QWidget {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    void clear();
    const QImage& picture() const { return picture_; }
    // Told once the picture has been painted (or can never be).
    std::function<void()> drawn;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    bool waiting_ = false;
};

class TForm_Convert : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Convert(QWidget* parent = nullptr);

    void attach(ConversionRun* run) { run_ = run; }
    // Shows the run's view.
    void render(const ProgressView& view);
    // A preview picture from the engine; `drawn` is told when it has been painted.
    void drawPreview(const media::RgbPicture& picture);

    // "Background" pressed.
    std::function<void()> onBackground;

    PreviewBox* Image_preview = nullptr;
    QCheckBox* PREVIEW_CHECK = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QProgressBar* Gauge = nullptr;
    QProgressBar* Main_Gauge = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* Button_SP = nullptr;
    QPushButton* Button_cancel = nullptr;
    QPushButton* Button2 = nullptr;
    QTimer* Timer1 = nullptr;
    // Ours, shown only while a run converts several files at once: how many are done,
    // and the files under way, each with its own bar; choosing one shows its preview
    // and its progress above.
    QLabel* Label_files = nullptr;
    QListWidget* TaskList = nullptr;

public slots:
    // Esc and the close button go through the run's close rules.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The window's size and places for a run of `simultaneous` files at once.
    void layoutFor(int simultaneous);
    void showRows(const ProgressView& view);

    ConversionRun* run_ = nullptr;
    int layout_ = 1;
    std::vector<std::pair<QWidget*, int>> belowList_; // and their y in the one-file window
    bool showingRows_ = false;
    bool active_ = false; // activated for this showing
    int blackings_ = 0;
};

} // namespace movara
