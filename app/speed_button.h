// A flat button with a picture above its caption that never takes the keyboard focus.
#pragma once

#include "button_pictures.h"

#include <QAbstractButton>

namespace quelvar {

class SpeedButton : public QAbstractButton {
public:
    // `spacing` is the gap between picture and caption; -1 centres the caption between the picture
    // and the lower edge.
    SpeedButton(ButtonPicture picture, int spacing, QWidget* parent);

    QSize sizeHint() const override;
    // Where picture and caption stand, for the button's current size and font.
    QRect pictureRect() const;
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Top of the picture and of the caption.
    std::pair<int, int> verticalLayout() const;

    ButtonPicture m_picture;
    int m_spacing;
    mutable QPixmap m_cache;
    mutable bool m_cacheEnabled = false;
};

} // namespace quelvar
