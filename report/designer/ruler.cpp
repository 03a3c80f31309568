/*
 * A ruler widget that draws millimetre ticks and numbers along a QGraphicsView's viewport.
 * Positions are mapped through the view's own transform, so scrolling and zoom are followed. It
 * repaints whenever either scroll bar's value or range changes. setMarker stores a surface
 * position that is drawn as a red line while it lies inside the visible length.
 */
#include "ruler.h"

#include "model.h"

#include <QGraphicsView>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace quelvar::report {

namespace {
    // This is both the height of the horizontal ruler and the width of the vertical one. Tick
    // lengths are measured from this edge.
    constexpr int kThickness = 22;
}

Ruler::Ruler(Qt::Orientation orientation, QGraphicsView& view, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_view(view)
{
    setAccessibleName(orientation == Qt::Horizontal ? tr("Regla horizontal") : tr("Regla vertical"));
    // The ruler stretches along its own axis and keeps a fixed thickness across it.
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
        orientation == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    const auto repaint = [this] { update(); };
    connect(m_view.horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(m_view.verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // A range change can shift what the viewport shows without the scroll value changing, so it
    // also repaints.
    connect(m_view.horizontalScrollBar(), &QScrollBar::rangeChanged, this, repaint);
    connect(m_view.verticalScrollBar(), &QScrollBar::rangeChanged, this, repaint);
}

QSize Ruler::sizeHint() const { return { kThickness, kThickness }; }

void Ruler::setMarker(double units)
{
    m_marker = units;
    update();
}

void Ruler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf3, 0xf4, 0xf6));
    const bool across = m_orientation == Qt::Horizontal;
    const int length = across ? width() : height();
    // Where a surface coordinate falls on the ruler, which runs along the viewport.
    const auto at = [&](double units) {
        const QPoint p = m_view.mapFromScene(across ? QPointF(units, 0) : QPointF(0, units));
        return across ? p.x() : p.y();
    };
    // These are the surface coordinates at the start and end of the viewport, which bound the
    // millimetres drawn.
    const double from = across ? m_view.mapToScene(QPoint(0, 0)).x() : m_view.mapToScene(QPoint(0, 0)).y();
    const double to
        = across ? m_view.mapToScene(QPoint(length, 0)).x() : m_view.mapToScene(QPoint(0, length)).y();
    // Screen pixels per millimetre come from the view's horizontal scale, m11, and are used for
    // both rulers.
    const double pixelsPerMm = m_view.transform().m11() * kUnitsPerMm;
    // Millimetre ticks only where they stay apart; numbers every 10 mm, or 50 when small.
    const int labelEvery = pixelsPerMm * 10 < 28 ? 50 : 10;
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(QColor(0x5a, 0x63, 0x70));
    // floor and ceil include the partly visible millimetres at both ends.
    for (int mm = int(std::floor(from / kUnitsPerMm)); mm <= int(std::ceil(to / kUnitsPerMm)); ++mm) {
        const int pos = at(mm * kUnitsPerMm);
        int tick = 0;
        // Numbered marks are 18 px long. Marks every 5 mm get 7 px from 1.5 px/mm up, and the rest
        // get 4 px from 4 px/mm up. At 2 px/mm, mm 5 gets 7 px and mm 3 is skipped.
        if (mm % labelEvery == 0)
            tick = kThickness - 4;
        else if (mm % 5 == 0 && pixelsPerMm >= 1.5)
            tick = 7;
        else if (pixelsPerMm >= 4)
            tick = 4;
        if (tick == 0)
            continue;
        if (across)
            painter.drawLine(pos, kThickness - tick, pos, kThickness);
        else
            painter.drawLine(kThickness - tick, pos, kThickness, pos);
        if (mm % labelEvery == 0) {
            const QString label = QString::number(mm);
            if (across) {
                painter.drawText(pos + 2, 9, label);
            } else {
                painter.save();
                painter.translate(9, pos + 2);
                painter.rotate(-90);
                // After the quarter turn the label reads upward. Starting it at minus its own
                // width makes it end 2 px below its tick, in the 9-pixel strip along the outer
                // edge.
                painter.drawText(-painter.fontMetrics().horizontalAdvance(label), 0, label);
                painter.restore();
            }
        }
    }
    painter.setPen(QColor(0xb8, 0xbe, 0xc7));
    if (across)
        painter.drawLine(0, kThickness - 1, length, kThickness - 1);
    else
        painter.drawLine(kThickness - 1, 0, kThickness - 1, length);
    // With no marker, -1 fails the range test below, as does a marker scrolled outside the
    // viewport.
    const int marker = m_marker ? at(*m_marker) : -1;
    if (marker >= 0 && marker < length) {
        painter.setPen(QColor(0xc0, 0x30, 0x30));
        if (across)
            painter.drawLine(marker, 0, marker, kThickness);
        else
            painter.drawLine(0, marker, kThickness, marker);
    }
}

} // namespace quelvar::report
