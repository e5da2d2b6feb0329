#pragma once
// The effects editor: the job's video looping on the left with the effect rectangle,
// the same frame with the effects on the right, one tab per effect. Created once at
// start-up and shown modally through edit(). The rules live in EffectEditorModel;
// this window forwards its controls' events there and draws what it holds.

#include "editing/effects_editor_model.h"
#include "media/picture.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;

namespace movara {

namespace media {
class FrameReader;
class MediaApi;
} // namespace media

class PictureRectView;

class TForm_effect : public QDialog {
    Q_OBJECT
public:
    explicit TForm_effect(QWidget* parent = nullptr);
    ~TForm_effect() override;

    // The frame reader factory and the old-film state shared with the conversion;
    // set once before the first edit().
    void attach(media::MediaApi& api, media::OldFilmState& old_film);

    // Shows the editor modally on `job` (CurrentJob) with the video of `preview_file`.
    // True on OK, which has stored the levels and the rectangle; on Cancel, Esc or
    // closing every effect field of the job is as it was.
    bool edit(TTree& job, const std::string& preview_file);

    EffectEditorModel* model() { return model_.get(); }

    PictureRectView* Image32 = nullptr;
    PictureRectView* Image = nullptr;
    QTabWidget* tabs = nullptr;
    std::array<QLabel*, 12> labels{};
    std::array<QLineEdit*, 12> edits{};
    std::array<QSlider*, 12> sliders{};
    std::array<QPushButton*, 12> restores{};
    QPushButton* bsSkinButton6 = nullptr;
    QCheckBox* PREVIEW_CHECK = nullptr;
    QPushButton* bsSkinButton14 = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* button_cancel = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void FormClose();
    void Timer1Timer();
    void Button_OKClick();
    void UpdatePreview();
    void ShowControls(); // sliders and fields from the model
    bool DecodeTwo();

    media::MediaApi* api_ = nullptr;
    media::OldFilmState* oldFilm_ = nullptr;
    std::unique_ptr<media::FrameReader> reader_;
    std::unique_ptr<EffectEditorModel> model_;
    TTree* job_ = nullptr;
    std::string file_;
    media::RgbPicture EffectFrame;
    bool Rendering = false;
    bool syncing_ = false; // the window itself is setting its controls
};

} // namespace movara
