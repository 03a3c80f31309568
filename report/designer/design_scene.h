// The design surface: the pages' bands and objects drawn as views onto the document.
#pragma once

#include "document.h"

#include <QGraphicsScene>
#include <vector>

class QMimeData;

namespace quelvar::report {

/// The snapping grid: one millimetre.
inline constexpr double kGridUnits = kUnitsPerMm;
/// Room above each band for its name.
inline constexpr double kCaptionUnits = 16;

/// What the data panel drags: the field's name.
inline constexpr char kFieldMimeType[] = "application/x-quelvar-field";
QMimeData* fieldMimeData(const QString& dataset, const QString& field);

class BandItem;
class ObjectItem;

class DesignScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit DesignScene(DesignDocument& document, QObject* parent = nullptr);
    ~DesignScene() override;

    DesignDocument& document() { return m_document; }

    /// Selected objects and bands, in definition order.
    std::vector<ObjectRef> selectedRefs() const;
    void select(const std::vector<ObjectRef>& refs);

    /// Where a band's top-left corner lies on the surface.
    QPointF bandOrigin(ObjectRef band) const;
    /// The band whose area, caption included, holds `scenePos`; none when outside all bands.
    std::optional<ObjectRef> bandAt(QPointF scenePos) const;

    /// Adds a data text bound to `field` of `dataset`, with its top-left corner at `scenePos`
    /// snapped to the grid, in the band found there. Returns false when no band is there.
    bool dropField(const QString& dataset, const QString& field, QPointF scenePos);

    /// Moves (or with `resize`, grows) the selected objects by the given report units.
    void nudgeSelection(double dx, double dy, bool resize);

    /// Takes the positions and sizes the mouse gave the items into the document as one step.
    void commitItemGeometry();

    static double snap(double units);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void sync(bool structural);
    void rebuild();
    void forget();
    DesignDocument& m_document;
    std::vector<BandItem*> m_bands;
    std::vector<ObjectItem*> m_objects;
    QRectF m_paper;
};

} // namespace quelvar::report
