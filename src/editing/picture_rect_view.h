#pragma once
// A picture control of the editors: black, the picture scaled to fit and centred with
// nearest-neighbour scaling, and optionally a rubber-band rectangle that the user
// moves by dragging inside it and resizes by dragging an edge or a corner. The
// rectangle is reported in the control's coordinates and kept inside the control, or
// inside the picture when asked to (the crop editor's rectangle).

#include "editing/picture_place.h"

#include <QImage>
#include <QWidget>

namespace movara {

class PictureRectView : public QWidget {
    Q_OBJECT
public:
    explicit PictureRectView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // Where the picture stands (PicLeft, PicTop, PicRight, PicBottom).
    PicturePlace place() const;

    void setBandVisible(bool visible);
    bool bandVisible() const { return bandVisible_; }
    const RectF& band() const { return band_; }
    // Sets the rectangle without telling bandChanged (the program's own change).
    void setBand(const RectF& band);
    // The user's drags keep the rectangle inside the picture instead of the control.
    void setKeepInPicture(bool keep) { keepInPicture_ = keep; }

signals:
    // The user moved or resized the rectangle.
    void bandChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int edgeAt(const QPointF& p) const; // a BandGrip
    RectF bandBounds() const;

    QImage picture_;
    RectF band_;
    bool bandVisible_ = false;
    bool keepInPicture_ = false;
    int dragging_ = GripNone;
    QPointF dragStart_;
    RectF bandAtStart_;
};

} // namespace movara
