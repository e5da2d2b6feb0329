#pragma once
// The preview pane's controls on the main window: the display panel, the transport
// buttons, the position slider with its progress bar, the times, volume and mute,
// and the snapshot buttons. A thin view: every event goes to PreviewHandlers,
// which holds the rules. GUI thread only.

#include "preview/preview_handlers.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QSlider;

namespace movara {

// The loudspeaker of a mute toggle: with sound waves, or struck through when muted.
QIcon SpeakerIcon(bool muted);

// The black display window the player's pictures are drawn into, centred.
class TDisplayPanel final : public QWidget {
    Q_OBJECT
public:
    explicit TDisplayPanel(QWidget* parent = nullptr);
    void setPicture(const media::RgbPicture& picture);
    void clearPicture();
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QImage picture_;
};

class PreviewPane final : public QObject, public PreviewView {
    Q_OBJECT
public:
    // Builds the controls on `form` at their places, in the program-start state.
    explicit PreviewPane(QWidget* form);
    ~PreviewPane() override;

    // Hands the pane its player and services; from then on the controls work.
    void attach(media::Player& player, media::ImageWriter& writer, SnapshotSettings& snapshots,
                DesktopOpen& desktop);
    PreviewHandlers* controller() const { return controller_.get(); }
    // Pause while playing, else play: what Space does on the display and the sliders.
    void togglePlay();

    TDisplayPanel* Panel1 = nullptr;
    QAbstractButton* KivButton_play = nullptr;
    QAbstractButton* KivButton_pause = nullptr;
    QAbstractButton* KivButton_stop = nullptr;
    QAbstractButton* KivButton_shot = nullptr;
    QAbstractButton* KivButton_open = nullptr;
    QSlider* bsSkinSlider2 = nullptr;
    QWidget* PLAY_BAR = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QSlider* SOUND_VOL = nullptr;
    QAbstractButton* SOUND_ON = nullptr;
    QAbstractButton* SOUND_OFF = nullptr;

    // PreviewView
    void apply(const PreviewEnabling& enabling) override;
    void set_slider_value(int value) override;
    int slider_value() const override;
    int slider_maximum() const override;
    void set_slider_maximum(int maximum) override;
    bool left_button_on_slider() const override { return sliderHeld_; }
    void set_play_bar_width(int width) override;
    void set_volume_value(int volume) override;
    void show_muted(bool muted) override;
    void set_total_time(const std::string& text) override;
    void set_position_time(const std::string& text) override;
    std::string position_time() const override;
    void show_display() override;
    void clear_display() override;
    void draw_picture(const media::RgbPicture& picture) override;
    int display_width() const override;
    int display_height() const override;
    void set_window_enabled(bool enabled) override;
    void beep() override;
    void warn(const std::string& text) override;
    void process_events() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
    std::unique_ptr<PreviewHandlers> controller_;
    bool sliderHeld_ = false;
};

} // namespace movara
