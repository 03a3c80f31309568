/*
 * Shows bands and report objects on the design surface as graphics items. Each item reads its band
 * or object from the document through an ObjectRef whenever it lays out or paints, so refresh()
 * only re-reads position and size. Object items are children of their band item, so their
 * positions are in band coordinates. A band is resized by dragging its bottom edge and commits the
 * new height through DesignScene::resizeBand on release. An object is moved by the base item, with
 * grid snapping in itemChange, or resized by dragging a handle. Its release writes nothing to the
 * document and leaves the geometry in its position and size(). Handle and grip sizes follow the
 * scene's units per pixel, so they keep one screen size at any zoom.
 */
#include "design_items.h"

#include "design_drawing.h"
#include "design_scene.h"
#include "painter.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

namespace quelvar::report {

namespace {

    /// Handles and grip strips are this many screen pixels wide whatever the zoom.
    constexpr double kHandlePixels = 7;
    const QColor kSelection(0x30, 0x78, 0xc8);

    // The caption tint for each band kind; master data, and any kind not listed, take the final
    // colour.
    QColor captionColor(BandKind kind)
    {
        switch (kind) {
        case BandKind::ReportTitle:
        case BandKind::ReportSummary:
            return QColor(0xdc, 0xe8, 0xd4);
        case BandKind::PageHeader:
        case BandKind::PageFooter:
            return QColor(0xe6, 0xe0, 0xf0);
        case BandKind::GroupHeader:
        case BandKind::GroupFooter:
            return QColor(0xf2, 0xe6, 0xcc);
        case BandKind::MasterData:
            break;
        }
        return QColor(0xd6, 0xe2, 0xf0);
    }

    // Maps the object's alignments to Qt text flags. Any vertical alignment other than Center or
    // Bottom becomes AlignTop, and word wrap adds TextWordWrap.
    int alignment(const ReportObject& o)
    {
        int flags = o.hAlign == HAlign::Center ? Qt::AlignHCenter
            : o.hAlign == HAlign::Right        ? Qt::AlignRight
            : o.hAlign == HAlign::Justify      ? Qt::AlignJustify
                                               : Qt::AlignLeft;
        flags |= o.vAlign == VAlign::Center ? Qt::AlignVCenter
            : o.vAlign == VAlign::Bottom    ? Qt::AlignBottom
                                            : Qt::AlignTop;
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        return flags;
    }

} // namespace

BandItem::BandItem(const DesignDocument& document, ObjectRef ref)
    : m_document(document)
    , m_ref(ref)
{
    setFlag(ItemIsSelectable);
    setAcceptHoverEvents(true);
    // Stacks below other top-level items; object items are children, so they still draw over their
    // band.
    setZValue(-1);
    refresh();
}

DesignScene* BandItem::designScene() const { return static_cast<DesignScene*>(scene()); }

void BandItem::refresh()
{
    const Band* b = m_document.band(m_ref);
    if (!b)
        return;
    // boundingRect depends on m_size, so the scene must be told before it changes. A band missing
    // from the document leaves the item unchanged.
    prepareGeometryChange();
    m_size = QSizeF(b->width, b->height);
    setPos(b->left, b->top);
    update();
}

QRectF BandItem::boundingRect() const
{
    // Holds the caption strip above the origin, the band itself, and half a caption below it as
    // room for the bottom grip.
    return QRectF(0, -kCaptionUnits, m_size.width(), m_size.height() + kCaptionUnits + kCaptionUnits / 2);
}

QPainterPath BandItem::shape() const
{
    // The grip reaches three screen pixels on each side of the bottom edge; before the item is in
    // a scene it falls back to 3 units.
    const double grip = scene() ? designScene()->unitsPerPixel() * 3 : 3;
    QPainterPath path;
    path.addRect(QRectF(0, -kCaptionUnits, m_size.width(), kCaptionUnits));
    path.addRect(QRectF(0, m_size.height() - grip, m_size.width(), 2 * grip));
    return path;
}

bool BandItem::onBottomEdge(QPointF local) const
{
    const double grip = designScene()->unitsPerPixel() * 3;
    // True within three pixels above or below the bottom edge and inside the band's width; it
    // reads the scene, so it is only reached from mouse and hover events.
    return std::abs(local.y() - m_size.height()) <= grip && local.x() >= 0 && local.x() <= m_size.width();
}

void BandItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const Band* b = m_document.band(m_ref);
    if (!b)
        return;
    const QRectF caption(0, -kCaptionUnits, m_size.width(), kCaptionUnits - 1);
    // A selected band's caption takes the selection tint instead of its kind's tint.
    painter->fillRect(caption, isSelected() ? QColor(0x9c, 0xc3, 0xe6) : captionColor(b->kind));
    QFont font = painter->font();
    font.setPixelSize(11);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(b->visible ? QColor(0x2b, 0x3a, 0x4f) : QColor(0x70, 0x78, 0x84));
    // The caption reads name and kind, then the dataset of a master data band or the condition of
    // a group header when set, then a marker if the band is hidden.
    QString title = QStringLiteral("%1: %2").arg(b->name, bandKindName(b->kind));
    if (b->kind == BandKind::MasterData && !b->dataset.isEmpty())
        title += QStringLiteral(" — ") + b->dataset;
    else if (b->kind == BandKind::GroupHeader && !b->condition.isEmpty())
        title += QStringLiteral(" — ") + b->condition;
    if (!b->visible)
        title += QStringLiteral(" (oculta)");
    painter->drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, title);

    const QRectF area(QPointF(0, 0), m_size);
    painter->fillRect(area, Qt::white);
    // A hidden band is hatched over its white area.
    if (!b->visible)
        painter->fillRect(area, QBrush(QColor(0xd8, 0xdc, 0xe2), Qt::BDiagPattern));
    // The grid at every 5 mm, darker at every 10 mm.
    const double step = 5 * kUnitsPerMm;
    for (int i = 1; i * step < m_size.width(); ++i) {
        // Odd i take the lighter pen, so i = 1 draws at 5 mm in light and i = 2 at 10 mm darker.
        // Starting at 1 and stopping before the size leaves the edges to the frame.
        painter->setPen(QPen(i % 2 ? QColor(0xf1, 0xf3, 0xf6) : QColor(0xe3, 0xe7, 0xed), 0));
        painter->drawLine(QPointF(i * step, 0), QPointF(i * step, m_size.height()));
    }
    for (int i = 1; i * step < m_size.height(); ++i) {
        painter->setPen(QPen(i % 2 ? QColor(0xf1, 0xf3, 0xf6) : QColor(0xe3, 0xe7, 0xed), 0));
        painter->drawLine(QPointF(0, i * step), QPointF(m_size.width(), i * step));
    }
    painter->setPen(QPen(isSelected() ? kSelection : QColor(0xa0, 0xa8, 0xb4), 0));
    painter->drawRect(area);
}

void BandItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (onBottomEdge(event->pos()))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void BandItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Only a left press on the bottom grip starts a resize. It selects just this band and accepts
    // the event, so the base class does not handle the press.
    m_resizing = event->button() == Qt::LeftButton && onBottomEdge(event->pos());
    if (m_resizing) {
        designScene()->select({ m_ref });
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void BandItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_resizing) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    prepareGeometryChange();
    // The pointer's y in band coordinates is the new height, snapped and never below one grid
    // step; until release only the item changes.
    m_size.setHeight(std::max(kGridUnits, designScene()->snapped(event->pos().y())));
    update();
}

void BandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_resizing) {
        QGraphicsItem::mouseReleaseEvent(event);
        return;
    }
    m_resizing = false;
    const Band* b = m_document.band(m_ref);
    // The document gets the new height only on release and only if it differs, so a plain click on
    // the edge changes nothing.
    if (b && m_size.height() != b->height)
        designScene()->resizeBand(m_ref, m_size.height());
    event->accept();
}

ObjectItem::ObjectItem(const DesignDocument& document, ObjectRef ref, BandItem* band)
    : QGraphicsItem(band)
    , m_document(document)
    , m_ref(ref)
{
    // ItemSendsGeometryChanges is what makes itemChange receive the position changes it snaps.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges | ItemIsFocusable);
    setAcceptHoverEvents(true);
    refresh();
}

DesignScene* ObjectItem::designScene() const { return static_cast<DesignScene*>(scene()); }

bool ObjectItem::isLine() const
{
    const ReportObject* o = m_document.object(m_ref);
    return o && o->kind == ObjectKind::Line;
}

void ObjectItem::refresh()
{
    const ReportObject* o = m_document.object(m_ref);
    if (!o)
        return;
    prepareGeometryChange();
    m_size = QSizeF(o->width, o->height);
    // The model's position stands as stored, off the grid or not.
    m_refreshing = true;
    // m_refreshing makes itemChange let this position through unsnapped.
    setPos(o->left, o->top);
    m_refreshing = false;
    update();
}

double ObjectItem::handleSize() const
{
    // Seven screen pixels in scene units: at 0.5 units per pixel a handle is 3.5 units; before the
    // item is in a scene it is 7 units.
    return (scene() ? designScene()->unitsPerPixel() : 1.0) * kHandlePixels;
}

QRectF ObjectItem::boundingRect() const
{
    // Only a selected object reaches out to its handles: a selection frame has to hold the whole
    // bounding box of what it picks.
    const ReportObject* o = m_document.object(m_ref);
    // The margin also covers half of a line's or frame's pen width, so thick strokes are repainted
    // whole. normalized keeps the rectangle right for a negative size.
    double margin = isSelected() || isLine() ? handleSize() : 1;
    if (o)
        margin = std::max(margin, (o->kind == ObjectKind::Line ? o->lineWidth : o->frame.width) / 2);
    return QRectF(QPointF(0, 0), m_size).normalized().adjusted(-margin, -margin, margin, margin);
}

std::vector<ObjectItem::Handle> ObjectItem::handles() const
{
    // No handles unless selected. A line has its two ends; any other object has four corners and
    // four side midpoints, clockwise from the top left.
    if (!isSelected())
        return {};
    if (isLine())
        return { Handle::Start, Handle::End };
    return { Handle::TopLeft, Handle::Top, Handle::TopRight, Handle::Right, Handle::BottomRight,
        Handle::Bottom, Handle::BottomLeft, Handle::Left };
}

QPointF ObjectItem::handlePos(Handle handle) const
{
    const double w = m_size.width();
    const double h = m_size.height();
    switch (handle) {
    case Handle::None:
    case Handle::TopLeft:
    case Handle::Start:
        return { 0, 0 };
    case Handle::Top:
        return { w / 2, 0 };
    case Handle::TopRight:
        return { w, 0 };
    case Handle::Right:
        return { w, h / 2 };
    case Handle::BottomRight:
    case Handle::End:
        return { w, h };
    case Handle::Bottom:
        return { w / 2, h };
    case Handle::BottomLeft:
        return { 0, h };
    case Handle::Left:
        return { 0, h / 2 };
    }
    return {};
}

ObjectItem::Handle ObjectItem::handleAt(QPointF local) const
{
    // The hit tolerance is half a handle plus one pixel. At 2 units per pixel a handle is 14
    // units, so a press within 9 units of its centre counts. Handles are tried in handles() order
    // and the first match wins where they overlap on a tiny box.
    const double half = handleSize() / 2 + designScene()->unitsPerPixel();
    for (Handle handle : handles()) {
        const QPointF d = local - handlePos(handle);
        if (std::abs(d.x()) <= half && std::abs(d.y()) <= half)
            return handle;
    }
    return Handle::None;
}

QPainterPath ObjectItem::shape() const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill); // a handle over the box's edge belongs to it whole
    if (isLine()) {
        QPainterPath line;
        line.moveTo(0, 0);
        line.lineTo(m_size.width(), m_size.height());
        QPainterPathStroker stroker;
        // A line is hit along a stroke at least one handle wide, so a hairline can still be
        // clicked; its shape is that stroke, not its box.
        stroker.setWidth(std::max(handleSize(), m_document.object(m_ref)->lineWidth));
        path = stroker.createStroke(line);
    } else {
        path.addRect(QRectF(QPointF(0, 0), m_size).normalized());
    }
    const double h = handleSize();
    // Handles join the shape only while selected, so presses just outside the box can still reach
    // them.
    for (Handle handle : handles())
        path.addRect(QRectF(handlePos(handle) - QPointF(h / 2, h / 2), QSizeF(h, h)));
    return path;
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const ReportObject* o = m_document.object(m_ref);
    if (!o)
        return;
    const QRectF box(QPointF(0, 0), m_size);
    if (o->kind == ObjectKind::Line) {
        // A line runs from the origin to the corner at its size.
        painter->setPen(QPen(paperColor(o->lineColor), o->lineWidth, penStyle(o->lineStyle)));
        painter->drawLine(QPointF(0, 0), QPointF(m_size.width(), m_size.height()));
    } else {
        if (!o->fill.isNone())
            painter->fillRect(box, paperColor(o->fill));
        // Each frame side is drawn only if it is set, all with one pen.
        if (o->frame.any()) {
            painter->setPen(QPen(paperColor(o->frame.color), o->frame.width, penStyle(o->frame.style)));
            if (o->frame.left)
                painter->drawLine(box.topLeft(), box.bottomLeft());
            if (o->frame.top)
                painter->drawLine(box.topLeft(), box.topRight());
            if (o->frame.right)
                painter->drawLine(box.topRight(), box.bottomRight());
            if (o->frame.bottom)
                painter->drawLine(box.bottomLeft(), box.bottomRight());
        } else {
            // Borderless boxes would be invisible while designing.
            painter->setPen(QPen(QColor(0xc0, 0xc6, 0xce), 0, Qt::DotLine));
            painter->drawRect(box);
        }
        switch (o->kind) {
        case ObjectKind::Barcode:
            drawBarcode(*painter, *o, m_size);
            break;
        case ObjectKind::RichText:
            drawRichText(*painter, *o, m_size);
            break;
        case ObjectKind::CrossTab:
            drawCrossTab(*painter, *o, m_size);
            break;
        case ObjectKind::Text:
        // Text is drawn inside the box inset by its gaps, with its lines joined by newlines. The
        // clip to the full box applies only to clipped objects and is undone by restore.
        case ObjectKind::Line: {
            painter->setFont(designFont(o->font));
            painter->setPen(paperColor(o->font.color));
            const QRectF inner = box.adjusted(o->gapX, o->gapY, -o->gapX, -o->gapY);
            painter->save();
            if (o->clipped)
                painter->setClipRect(box);
            painter->drawText(inner, alignment(*o), o->lines.join(QLatin1Char('\n')));
            painter->restore();
            break;
        }
        }
    }
    // Selection adds a dashed frame around boxes, then white handles outlined in the selection
    // colour.
    if (isSelected()) {
        painter->setBrush(Qt::NoBrush);
        if (o->kind != ObjectKind::Line) {
            painter->setPen(QPen(kSelection, 0, Qt::DashLine));
            painter->drawRect(box.normalized());
        }
        painter->setPen(QPen(kSelection, 0));
        painter->setBrush(Qt::white);
        const double h = handleSize();
        for (Handle handle : handles())
            painter->drawRect(QRectF(handlePos(handle) - QPointF(h / 2, h / 2), QSizeF(h, h)));
    }
}

QVariant ObjectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Moves made by the base item are snapped to the grid. Positions set during refresh or a
    // handle drag pass through as given, and nothing is snapped before the item is in a scene.
    if (change == ItemPositionChange && !m_refreshing && scene()) {
        const QPointF p = value.toPointF();
        return QPointF(designScene()->snapped(p.x()), designScene()->snapped(p.y()));
    }
    if (change == ItemSelectedChange)
        prepareGeometryChange(); // the handles belong to the shape only while selected
    return QGraphicsItem::itemChange(change, value);
}

void ObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // The cursor follows the handle under the pointer; anywhere else on the shape it shows the
    // move cursor.
    switch (handleAt(event->pos())) {
    case Handle::TopLeft:
    case Handle::BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case Handle::TopRight:
    case Handle::BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case Handle::Top:
    case Handle::Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case Handle::Left:
    case Handle::Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case Handle::Start:
    case Handle::End:
        setCursor(Qt::CrossCursor);
        break;
    case Handle::None:
        setCursor(Qt::SizeAllCursor);
        break;
    }
}

void ObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Only a left press on a handle starts a resize. m_startBox records the box in band
    // coordinates, since pos() is relative to the band, and accepting the event keeps the base
    // class from starting a move.
    m_handle = event->button() == Qt::LeftButton ? handleAt(event->pos()) : Handle::None;
    if (m_handle != Handle::None) {
        m_startBox = QRectF(pos(), m_size);
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void ObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_handle == Handle::None) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    const DesignScene* s = designScene();
    // From the scene position: the event's item position may predate the last move of the item.
    const QPointF raw = parentItem()->mapFromScene(event->scenePos());
    const QPointF p(s->snapped(raw.x()), s->snapped(raw.y()));
    QRectF box = m_startBox;
    // A line's dragged end is clamped at its other end, so its width and height stay zero or
    // positive.
    if (isLine()) {
        // A line keeps running right and down from its start, as the templates store it.
        if (m_handle == Handle::Start)
            box.setTopLeft(QPointF(std::min(p.x(), box.right()), std::min(p.y(), box.bottom())));
        else
            box.setBottomRight(QPointF(std::max(p.x(), box.left()), std::max(p.y(), box.top())));
    } else {
        // A box keeps at least one grid step in each direction: with the right edge at 40,
        // dragging a left-side handle to 50 sets the left edge one grid step below 40. Corner
        // handles move both of their edges.
        const double least = kGridUnits;
        if (m_handle == Handle::TopLeft || m_handle == Handle::Left || m_handle == Handle::BottomLeft)
            box.setLeft(std::min(p.x(), box.right() - least));
        if (m_handle == Handle::TopRight || m_handle == Handle::Right || m_handle == Handle::BottomRight)
            box.setRight(std::max(p.x(), box.left() + least));
        if (m_handle == Handle::TopLeft || m_handle == Handle::Top || m_handle == Handle::TopRight)
            box.setTop(std::min(p.y(), box.bottom() - least));
        if (m_handle == Handle::BottomLeft || m_handle == Handle::Bottom || m_handle == Handle::BottomRight)
            box.setBottom(std::max(p.y(), box.top() + least));
    }
    prepareGeometryChange();
    // The new geometry stays in the item; the document is not written here.
    m_size = box.size();
    m_refreshing = true; // already on the grid, or deliberately off it
    setPos(box.topLeft());
    m_refreshing = false;
    update();
}

void ObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_handle != Handle::None) {
        // Ending a handle drag only clears the handle; the item keeps the size and position the
        // drag gave it.
        m_handle = Handle::None;
        event->accept();
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
}

} // namespace quelvar::report
