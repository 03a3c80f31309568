/*
 * Draws one-pixel bevels and uses them in two paint events: a panel with two nested bevels around
 * centred text, and a group box with an etched frame. drawBevel shrinks the rectangle it is given,
 * so successive calls nest inwards. The caller then draws its text in what remains.
 */
#include "frames.h"

#include <QPainter>

namespace quelvar {

void drawBevel(QPainter& painter, QRect& rect, Bevel bevel, const QPalette& palette)
{
    if (bevel == Bevel::None)
        return;
    const QColor& light = palette.color(QPalette::Light);
    const QColor& shadow = palette.color(QPalette::Dark);
    // A raised bevel is light at the top and left and dark at the bottom and right; a lowered one
    // swaps the colours.
    const QColor& topLeft = bevel == Bevel::Raised ? light : shadow;
    const QColor& bottomRight = bevel == Bevel::Raised ? shadow : light;
    // Filled one-pixel rectangles rather than pen lines stay sharp at fractional pixel ratios.
    painter.fillRect(rect.left(), rect.top(), rect.width(), 1, topLeft);
    painter.fillRect(rect.left(), rect.top(), 1, rect.height(), topLeft);
    // The bottom and right edges are drawn last, so the top-right and bottom-left corner pixels
    // take the bottom-right colour.
    painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
    // The rectangle shrinks by one pixel on each side; for example, 100 × 20 becomes 98 × 18.
    rect.adjust(1, 1, -1, -1);
}

BevelPanel::BevelPanel(Bevel outer, Bevel inner, QWidget* parent)
    : QWidget(parent)
    , m_outer(outer)
    , m_inner(inner)
{
    // Opaque, so that a panel shown over other controls hides them.
    setAutoFillBackground(true);
}

void BevelPanel::setText(const QString& text)
{
    m_text = text;
    // Screen readers announce the panel's text as it changes.
    setAccessibleDescription(text);
    update();
}

void BevelPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    drawBevel(painter, r, m_outer, palette());
    // The inner bevel lands inside the outer one only because it uses the rectangle the outer call
    // has already shrunk.
    drawBevel(painter, r, m_inner, palette());
    if (!m_text.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }
}

EtchedGroupBox::EtchedGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{
}

void EtchedGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    // The frame starts half a text line down, so its top edge runs through the middle of the
    // caption.
    QRect frame = rect().adjusted(0, metrics.height() / 2, 0, 0);
    drawBevel(painter, frame, Bevel::Lowered, palette());
    // A lowered bevel followed by a raised one inside it forms a two-pixel groove.
    drawBevel(painter, frame, Bevel::Raised, palette());
    if (title().isEmpty())
        return;
    const QRect caption(8, 0, metrics.horizontalAdvance(title()), metrics.height());
    // Filling the caption's box with the window colour hides the frame behind the text.
    painter.fillRect(caption, palette().color(QPalette::Window));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
}

} // namespace quelvar
