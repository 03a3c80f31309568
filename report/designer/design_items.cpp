#include "design_items.h"
#include "painter.h"

#include "design_scene.h"
#include "fonts.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace quelvar::report {

namespace {

    constexpr double kHandle = 6;

    QString bandKindName(BandKind kind)
    {
        switch (kind) {
        case BandKind::ReportTitle:
            return QStringLiteral("Título del informe");
        case BandKind::PageHeader:
            return QStringLiteral("Encabezado de página");
        case BandKind::GroupHeader:
            return QStringLiteral("Encabezado de grupo");
        case BandKind::MasterData:
            return QStringLiteral("Datos");
        case BandKind::GroupFooter:
            return QStringLiteral("Pie de grupo");
        case BandKind::ReportSummary:
            return QStringLiteral("Resumen");
        case BandKind::PageFooter:
            return QStringLiteral("Pie de página");
        }
        return {};
    }

    QColor paperColor(const Color& c)
    {
        return c.kind == Color::Kind::Rgb ? QColor::fromRgb(c.rgb) : QColor(Qt::black);
    }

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
    setZValue(-1);
    refresh();
}

void BandItem::refresh()
{
    const Band* b = m_document.band(m_ref);
    if (!b)
        return;
    prepareGeometryChange();
    m_size = QSizeF(b->width, b->height);
    setPos(b->left, b->top);
    update();
}

QRectF BandItem::boundingRect() const
{
    return QRectF(0, -kCaptionUnits, m_size.width(), m_size.height() + kCaptionUnits);
}

void BandItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const Band* b = m_document.band(m_ref);
    if (!b)
        return;
    const QRectF caption(0, -kCaptionUnits, m_size.width(), kCaptionUnits - 1);
    painter->fillRect(caption, isSelected() ? QColor(0x9c, 0xc3, 0xe6) : QColor(0xdd, 0xe4, 0xee));
    QFont font = painter->font();
    font.setPixelSize(11);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(QColor(0x2b, 0x3a, 0x4f));
    painter->drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
        QStringLiteral("%1 (%2)").arg(b->name, bandKindName(b->kind)));

    const QRectF area(QPointF(0, 0), m_size);
    painter->fillRect(area, Qt::white);
    painter->setPen(QPen(QColor(0xe8, 0xec, 0xf2), 0));
    for (double x = 10 * kUnitsPerMm; x < m_size.width(); x += 10 * kUnitsPerMm)
        painter->drawLine(QPointF(x, 0), QPointF(x, m_size.height()));
    painter->setPen(QPen(isSelected() ? QColor(0x30, 0x78, 0xc8) : QColor(0xa0, 0xa8, 0xb4), 0));
    painter->drawRect(area);
}

ObjectItem::ObjectItem(const DesignDocument& document, ObjectRef ref, BandItem* band)
    : QGraphicsItem(band)
    , m_document(document)
    , m_ref(ref)
{
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges | ItemIsFocusable);
    setAcceptHoverEvents(true);
    refresh();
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
    setPos(o->left, o->top);
    m_refreshing = false;
    update();
}

QRectF ObjectItem::boundingRect() const
{
    const QRectF box = QRectF(QPointF(0, 0), m_size).normalized();
    return box.adjusted(-kHandle, -kHandle, kHandle, kHandle);
}

bool ObjectItem::onHandle(QPointF local) const
{
    return isSelected()
        && QRectF(m_size.width() - kHandle, m_size.height() - kHandle, 2 * kHandle, 2 * kHandle)
               .contains(local);
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const ReportObject* o = m_document.object(m_ref);
    if (!o)
        return;
    const QRectF box(QPointF(0, 0), m_size);
    if (o->kind == ObjectKind::Line) {
        painter->setPen(QPen(paperColor(o->lineColor), o->lineWidth, penStyle(o->lineStyle)));
        painter->drawLine(QPointF(0, 0), QPointF(m_size.width(), m_size.height()));
    } else {
        if (!o->fill.isNone())
            painter->fillRect(box, paperColor(o->fill));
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
        QFont font = pixelFont(o->font.family, o->font.pixelHeight);
        font.setBold(o->font.bold);
        font.setItalic(o->font.italic);
        font.setUnderline(o->font.underline);
        font.setStrikeOut(o->font.strikeOut);
        painter->setFont(font);
        painter->setPen(paperColor(o->font.color));
        const QRectF inner = box.adjusted(o->gapX, o->gapY, -o->gapX, -o->gapY);
        painter->save();
        if (o->clipped)
            painter->setClipRect(box);
        painter->drawText(inner, alignment(*o), o->lines.join(QLatin1Char('\n')));
        painter->restore();
    }
    if (isSelected()) {
        painter->setPen(QPen(QColor(0x30, 0x78, 0xc8), 0, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box.normalized());
        painter->setPen(QPen(QColor(0x30, 0x78, 0xc8), 0));
        painter->setBrush(Qt::white);
        painter->drawRect(
            QRectF(m_size.width() - kHandle / 2, m_size.height() - kHandle / 2, kHandle, kHandle));
    }
}

QVariant ObjectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange && !m_refreshing) {
        const QPointF p = value.toPointF();
        return QPointF(DesignScene::snap(p.x()), DesignScene::snap(p.y()));
    }
    return QGraphicsItem::itemChange(change, value);
}

void ObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    setCursor(onHandle(event->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
}

void ObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_resizing = event->button() == Qt::LeftButton && onHandle(event->pos());
    if (m_resizing) {
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void ObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_resizing) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    prepareGeometryChange();
    const bool line = m_document.object(m_ref) && m_document.object(m_ref)->kind == ObjectKind::Line;
    const double w = std::max(line ? 0.0 : kGridUnits, DesignScene::snap(event->pos().x()));
    const double h = std::max(line ? 0.0 : kGridUnits, DesignScene::snap(event->pos().y()));
    m_size = QSizeF(w, h);
    update();
}

void ObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    m_resizing = false;
    QGraphicsItem::mouseReleaseEvent(event);
}

} // namespace quelvar::report
