#pragma once
// The profile bar under the job list: a band of the strip picture (normal, hover or
// pressed), the current profile's name and its category icon.

#include "controls/kiv_image.h"

#include <QPixmap>
#include <QString>

namespace movara {

class ProfileBar : public TKivImage {
    Q_OBJECT
public:
    enum class Band { Normal = 0, Hover = 1, Pressed = 2 };
    static constexpr int kBandHeight = 21;

    explicit ProfileBar(QWidget* parent = nullptr);

    // Caption and category (1-based) of the profile to show.
    void setProfile(const QString& caption, int category);
    QString caption() const { return caption_; }
    int category() const { return category_; }
    Band band() const { return band_; }
    // The band to show; the menu sets it back when it closes, because the release
    // of the press that opened it goes to the menu.
    void setBand(Band band);

signals:
    // Left or middle button pressed: the profile menu should open.
    void menuRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap strip_;
    QString caption_;
    int category_ = 0;
    Band band_ = Band::Normal;
};

} // namespace movara
