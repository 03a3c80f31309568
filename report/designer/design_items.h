// Graphics items of the design surface. They keep a reference into the document and draw what
// it holds; only the mouse gives them a position of their own until the scene commits it.
#pragma once

#include "document.h"

#include <QGraphicsItem>

namespace quelvar::report {

class BandItem : public QGraphicsItem {
public:
    BandItem(const DesignDocument& document, ObjectRef ref);
    ObjectRef ref() const { return m_ref; }
    void refresh();
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    const DesignDocument& m_document;
    ObjectRef m_ref;
    QSizeF m_size;
};

class ObjectItem : public QGraphicsItem {
public:
    ObjectItem(const DesignDocument& document, ObjectRef ref, BandItem* band);
    ObjectRef ref() const { return m_ref; }
    /// The size the item shows: the model's, or the one the mouse is giving it.
    QSizeF size() const { return m_size; }
    void refresh();
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool onHandle(QPointF local) const;
    const DesignDocument& m_document;
    ObjectRef m_ref;
    QSizeF m_size;
    bool m_resizing = false;
    bool m_refreshing = false;
};

} // namespace quelvar::report
