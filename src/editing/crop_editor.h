#pragma once
// The crop editor: the job's video looping on the left with the crop rectangle, the
// part inside the rectangle on the right, the rectangle's edges as four number fields
// and its size. Created once at start-up and shown modally through edit(). The rules
// live in CropEditorModel; this window forwards its controls' events there and shows
// what it holds.

#include "editing/crop_editor_model.h"
#include "media/picture.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace movara {

namespace media {
class FrameReader;
class MediaApi;
} // namespace media

class PictureRectView;

class TForm_crop : public QDialog {
    Q_OBJECT
public:
    explicit TForm_crop(QWidget* parent = nullptr);
    ~TForm_crop() override;

    // The frame reader factory; set once before the first edit().
    void attach(media::MediaApi& api);

    // Shows the editor modally on `job` (CurrentJob) with the video of `preview_file`.
    // True when OK has stored a rectangle of some width and height in the job's crop
    // fields; on Cancel, Esc or closing (and when the file has no pictures to show) the
    // job is exactly as it was.
    bool edit(TTree& job, const std::string& preview_file);

    // The video is open and the fields show the rectangle (until the window closes).
    bool opened() const { return opened_; }
    const CropEditorModel& model() const { return model_; }

    PictureRectView* Image32 = nullptr;
    PictureRectView* Image = nullptr;
    QCheckBox* PREVIEW_CHECK = nullptr;
    std::array<QLabel*, 4> labels{};
    QSpinBox* edit1 = nullptr; // Left
    QSpinBox* edit2 = nullptr; // Right
    QSpinBox* edit3 = nullptr; // Top
    QSpinBox* edit4 = nullptr; // Bottom
    QLabel* Label5 = nullptr;  // "Cropped area size:"
    QSpinBox* edit_x = nullptr;
    QLabel* Label6 = nullptr;
    QSpinBox* edit_y = nullptr;
    QPushButton* bsSkinButton14 = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* button_cancel = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    void reject() override;
    // One tick of the live preview (the timer's handler).
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void FormClose();
    void Button_OKClick();
    void EditChange(int field, int value);
    void UpdatePreview();
    void ShowFields(); // the model's fields, written under EditsLocked
    void ShowFrame();  // the last decoded picture on the left

    media::MediaApi* api_ = nullptr;
    std::unique_ptr<media::FrameReader> reader_;
    CropEditorModel model_;
    TTree* job_ = nullptr;
    std::string file_;
    media::RgbPicture CropFrame;
    bool Rendering = false;
    bool opened_ = false;
    bool stored_ = false;
};

} // namespace movara
