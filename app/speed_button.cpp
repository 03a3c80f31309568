/*
 * Paints a flat toolbar button: a picture centred across the width with its caption below, and a
 * one-pixel raised or sunken frame while the mouse is over it or it is down. verticalLayout gives
 * the tops of picture and caption, and pictureRect and captionRect build on it, so both follow the
 * current height and font. paintEvent draws picture and caption one pixel down and right while
 * down or checked. The picture is rendered once into a pixmap and rendered again only when the
 * pixel ratio or the enabled state changes.
 */
#include "speed_button.h"

#include <QPainter>

namespace quelvar {

SpeedButton::SpeedButton(ButtonPicture picture, int spacing, QWidget* parent)
    : QAbstractButton(parent)
    , m_picture(picture)
    , m_spacing(spacing)
{
    // Clicking the button leaves the keyboard focus in whatever field had it.
    setFocusPolicy(Qt::NoFocus);
}

// The same 65 by 50 pixels that the window gives every button.
QSize SpeedButton::sizeHint() const { return { 65, 50 }; }

std::pair<int, int> SpeedButton::verticalLayout() const
{
    const int pictureHeight = ButtonPictureSize.height();
    const int textHeight = text().isEmpty() ? 0 : fontMetrics().height();
    if (m_spacing < 0) {
        // Equal gaps above the picture, between picture and caption, and below the caption.
        const int gap = (height() - pictureHeight - textHeight) / 3;
        return { gap, gap + pictureHeight + gap };
    }
    // Without a caption no spacing is kept, so the picture alone is centred.
    const int spacing = textHeight == 0 ? 0 : m_spacing;
    // The +1 rounds an odd remainder toward the bottom: 5 spare pixels put the top at 3.
    const int top = (height() - pictureHeight - spacing - textHeight + 1) / 2;
    return { top, top + pictureHeight + spacing };
}

QRect SpeedButton::pictureRect() const
{
    const QSize size = ButtonPictureSize;
    return { QPoint((width() - size.width() + 1) / 2, verticalLayout().first), size };
}

QRect SpeedButton::captionRect() const
{
    const QFontMetrics metrics = fontMetrics();
    // The caption rectangle is exactly as wide as the text and one font line high, centred with
    // the same rounding as the picture.
    const int textWidth = metrics.horizontalAdvance(text());
    return { (width() - textWidth + 1) / 2, verticalLayout().second, textWidth, metrics.height() };
}

void SpeedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    const bool enabled = isEnabled();
    const bool down = isDown() || isChecked();
    // The frame shows only on an enabled button: dark top-left and light bottom-right looks sunken
    // while down, the reverse looks raised under the mouse.
    if (enabled && (down || underMouse())) {
        const QColor& topLeft = pal.color(down ? QPalette::Dark : QPalette::Light);
        const QColor& bottomRight = pal.color(down ? QPalette::Light : QPalette::Dark);
        const QRect r = rect();
        painter.fillRect(r.left(), r.top(), r.width(), 1, topLeft);
        painter.fillRect(r.left(), r.top(), 1, r.height(), topLeft);
        painter.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
        painter.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
    }
    const QPoint pressed = down ? QPoint(1, 1) : QPoint();

    const qreal ratio = devicePixelRatioF();
    // m_picture never changes after construction, so only a missing pixmap, a new pixel ratio
    // (another screen) or a flip of the enabled state needs a new render.
    if (m_cache.isNull() || m_cache.devicePixelRatio() != ratio || m_cacheEnabled != enabled) {
        m_cache = renderButtonPicture(m_picture, ratio, enabled);
        m_cacheEnabled = enabled;
    }
    painter.drawPixmap(pictureRect().topLeft() + pressed, m_cache);

    const QRect caption = captionRect().translated(pressed);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    if (enabled) {
        painter.setPen(pal.color(QPalette::ButtonText));
    } else {
        // Engraved, as disabled captions of the suite's toolbars look.
        painter.setPen(pal.color(QPalette::Light));
        // A light copy one pixel lower and to the right, then the dark text over it, gives the
        // engraved look.
        painter.drawText(caption.translated(1, 1), flags, text());
        painter.setPen(pal.color(QPalette::Dark));
    }
    painter.drawText(caption, flags, text());
}

void SpeedButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // paintEvent checks underMouse, so entering and leaving must repaint to show or drop the hover
    // frame.
    update();
}

void SpeedButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace quelvar
