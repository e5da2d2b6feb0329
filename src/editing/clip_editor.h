#pragma once
// The clip editor: the job's file plays in the editor's own display through the main
// window's player (whose events the preview routes here while the editor is shown),
// and the user chooses a start and an end with two markers on a bar, with buttons that
// take the playing position, or by typing the times. Created once at start-up and
// shown modally through edit(). The rules live in ClipEditorModel; this window
// forwards its controls' and the player's events there, shows what it holds and makes
// the player calls. GUI thread only.

#include "editing/clip_editor_model.h"
#include "preview/preview_handlers.h"

#include <QDialog>

#include <string>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace movara {

class TDisplayPanel;

// A marker on the bar: pressed, dragged and released with the mouse (reported in
// screen x, so that moving the marker under the pointer does not disturb the drag),
// or moved a pixel at a time with the arrow keys (ten with Shift).
class TClipMarker final : public QWidget {
    Q_OBJECT
public:
    explicit TClipMarker(QWidget* parent = nullptr);

signals:
    void pressed(int screen_x);
    void moved(int screen_x);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TForm_clip final : public QDialog, public ClipPlayerEvents {
    Q_OBJECT
public:
    explicit TForm_clip(QWidget* parent = nullptr);
    ~TForm_clip() override;

    // The main window's preview, whose player the editor borrows; set once before the
    // first edit().
    void attach(PreviewHandlers& preview);

    // Shows the editor modally on `job` (CurrentJob) with its file `clip_file`
    // (ClipFile). True when OK has stored the chosen start and end in the job's
    // ClipStart and ClipEnd; on Cancel, Esc or closing, and when the file cannot be
    // opened, the job is exactly as it was.
    bool edit(TTree& job, const std::string& clip_file);

    // The file is open and the times are filled in (until the window closes).
    bool opened() const { return opened_; }
    const ClipEditorModel& model() const { return model_; }

    // The player's events while the editor is shown.
    bool shown() const override { return shown_; }
    void FFPlayerFileOpen(int64_t duration_us, int frame_width, int frame_height) override;
    void FFPlayerPosition(int64_t pts_us) override;
    void FFPlayerState(media::TPlayState state) override;
    void draw_picture(const media::RgbPicture& picture) override;

    TDisplayPanel* display = nullptr;
    QLabel* Label8 = nullptr; // elapsed
    QLabel* Label9 = nullptr; // "/"
    QLabel* Label7 = nullptr; // total
    QAbstractButton* SOUND_ON = nullptr;
    QAbstractButton* SOUND_OFF = nullptr;
    QSlider* SOUND_VOL = nullptr;
    QSlider* bsSkinSlider2 = nullptr;
    QWidget* PLAY_BAR = nullptr;
    QWidget* Image_clip = nullptr;
    TClipMarker* KivButton_start = nullptr;
    TClipMarker* KivButoon_end = nullptr;
    QLabel* LabelStart = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* bsSkinButton1 = nullptr;
    QLabel* LabelEnd = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* bsSkinButton2 = nullptr;
    QLabel* LabelLength = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* bsSkinButton3 = nullptr;
    QAbstractButton* KivButton_play = nullptr;
    QAbstractButton* KivButton_pause = nullptr;
    QAbstractButton* KivButton_stop = nullptr;
    QAbstractButton* KivButton_play1 = nullptr;
    QAbstractButton* KivButton1 = nullptr;
    QAbstractButton* KivButton2 = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* button_cancel = nullptr;

    // The controls' handlers (public so that a test can drive what a hand would).
    void KivButton_playClick();
    void KivButton_play1Click();
    void KivButton_pauseClick();
    void KivButton_stopClick();
    void KivButton1Click();
    void KivButton2Click();
    void bsSkinButton1Click();
    void bsSkinButton2Click();
    void bsSkinButton3Click();
    void bsSkinSlider2Change(int value);
    void bsSkinSlider2MouseUp();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormActivate();
    void FormClose();
    void Button_OKClick();
    // Shows what the model holds; the time fields are rewritten when the model's texts
    // changed since they were last written, or always with `texts`.
    void ShowModel(bool texts = false);
    void Apply(const ClipEventEffect& effect);
    bool NothingOpen() const;
    bool OpenForPlaying();
    media::Player& player() const { return preview_->player(); }

    PreviewHandlers* preview_ = nullptr;
    ClipEditorModel model_;
    TTree* job_ = nullptr;
    std::string ClipFile;
    std::string shownStart_;
    std::string shownEnd_;
    bool shown_ = false;
    bool opened_ = false;
    bool stored_ = false;
    bool sliderHeld_ = false;
    bool SeekDragging_ = false;
    bool ResumeAfterSeek_ = false;
};

} // namespace movara
