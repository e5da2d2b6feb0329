#pragma once
// A push button drawn entirely from a picture strip of four frames side by side
// (normal, hover, pressed, disabled) that fades between its normal and hover frames
// while the mouse enters and leaves. The fade itself is KivFade; this class runs its
// 10 ms timer on the GUI thread and paints what it says.
//
// Keyboard users reach it with Tab and click it with Space, Enter or Return; a focus
// ring is drawn over the frame while it has the focus. Give every button what it does
// as its accessible name and tool tip.

#include "controls/kiv_fade.h"

#include <QAbstractButton>
#include <QImage>
#include <QTimer>
#include <array>
#include <functional>

namespace movara {

class TKivButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 105;

    explicit TKivButton(QWidget* parent = nullptr);

    // Takes a copy of the strip. A picture with a width and height sizes the button to
    // one frame (a quarter of the width, the full height) and turns the fade on; a null
    // picture leaves the size and the fade as they were and makes the button draw
    // nothing.
    void SetPicture(const QImage& picture);
    // The same from a file or a resource such as ":/pictures/add.png", in the twin
    // that suits the screen and the scheme (controls/pictures.h); the button loads it
    // again when the scheme changes.
    void SetPicture(const QString& fileName);
    // A strip drawn in code by `draw` (for the scheme applied now, current_look()); the
    // button draws it again when the scheme changes.
    void SetPicture(std::function<QImage()> draw);
    const QImage& Picture() const { return Picture_; }

    void SetAni(bool on);
    bool Ani() const { return Ani_; }

    // What the button shows now: a whole frame, or while fading the blend at
    // shownLevel(). A disabled button always shows KivFrame::Disabled.
    KivFrame shownFrame() const;
    bool showsBlend() const { return showsBlend_ && isEnabled(); }
    int shownLevel() const { return shownLevel_; }
    const KivFade& fade() const { return fade_; }
    bool fadeTimerActive() const { return timer_.isActive(); }

    QSize sizeHint() const override;

public slots:
    // One step of the fade; the 10 ms timer calls it while a fade runs.
    void fadeTick();

signals:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Takes the strip without forgetting where it came from.
    void showPicture(const QImage& picture);
    void showFrame(KivFrame frame);
    void follow(std::optional<KivFrame> frame);
    void syncTimer();
    static bool isClickKey(int key);

    QImage Picture_;
    QString pictureName_; // the file SetPicture(QString) took, loaded again for a new scheme
    std::function<QImage()> draw_; // or what draws the strip, asked again for a new scheme
    bool shownDark_ = false;       // the scheme the picture was made for
    bool Ani_ = false;
    KivFade fade_;
    QTimer timer_;
    // The four frames, premultiplied so that a strip with transparent corners keeps
    // them through the blend, and the work picture the blend is drawn into.
    std::array<QImage, 4> frames_;
    QImage work_;
    KivFrame shown_ = KivFrame::Normal;
    bool showsBlend_ = false;
    int shownLevel_ = 0;
    int heldKey_ = 0;
};

// A picture button sized by its strip `:/pictures/<picture>.png`, placed at x, y. It
// carries what it does as its accessible name and tool tip, and starts disabled: a
// command is enabled once it can run.
TKivButton* place_picture_button(QWidget* parent, const char* name, const QString& does,
                                 const char* picture, int x, int y);

} // namespace movara
