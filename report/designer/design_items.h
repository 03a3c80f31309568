// Graphics items of the design surface. They keep a reference into the document and draw what
// it holds; only the mouse gives them a position or size of their own until the scene commits it.
#pragma once

#include "document.h"

#include <QGraphicsItem>

namespace quelvar::report {

class DesignScene;

class BandItem : public QGraphicsItem {
public:
    BandItem(const DesignDocument& document, ObjectRef ref);
    ObjectRef ref() const { return m_ref; }
    void refresh();
    QRectF boundingRect() const override;
    /// The caption and the bottom edge: inside the band the mouse selects objects or draws a
    /// selection frame rather than picking the band.
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    DesignScene* designScene() const;
    bool onBottomEdge(QPointF local) const;
    const DesignDocument& m_document;
    ObjectRef m_ref;
    QSizeF m_size;
    bool m_resizing = false;
};

class ObjectItem : public QGraphicsItem {
public:
    /// The grips of a selected object: the corners and sides of a text, the ends of a line.
    enum class Handle {
        None,
        TopLeft,
        Top,
        TopRight,
        Right,
        BottomRight,
        Bottom,
        BottomLeft,
        Left,
        Start,
        End
    };

    ObjectItem(const DesignDocument& document, ObjectRef ref, BandItem* band);
    ObjectRef ref() const { return m_ref; }
    /// The size the item shows: the model's, or the one the mouse is giving it.
    QSizeF size() const { return m_size; }
    void refresh();
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    /// The handle at `local`, in item coordinates; None when there is none or the item is not
    /// selected.
    Handle handleAt(QPointF local) const;
    /// Where a handle sits, in item coordinates.
    QPointF handlePos(Handle handle) const;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    DesignScene* designScene() const;
    bool isLine() const;
    std::vector<Handle> handles() const;
    double handleSize() const;
    const DesignDocument& m_document;
    ObjectRef m_ref;
    QSizeF m_size;
    Handle m_handle = Handle::None;
    QRectF m_startBox; ///< in band coordinates, when a resize began
    bool m_refreshing = false;
};

} // namespace quelvar::report
