// The design surface: one page's bands and objects drawn as views onto the document.
#pragma once

#include "document.h"

#include <QGraphicsScene>
#include <optional>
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

    /// The page shown; the refs of the scene's items all lie on it.
    int page() const { return m_page; }
    void setPage(int page);

    /// Whether the mouse places and sizes objects on the grid.
    bool snapping() const { return m_snapping; }
    void setSnapping(bool on) { m_snapping = on; }
    /// `units` on the grid when snapping, as they are otherwise.
    double snapped(double units) const { return m_snapping ? snap(units) : units; }
    static double snap(double units);
    /// Report units that one screen pixel of the first view covers, for handles of a fixed size.
    double unitsPerPixel() const;
    /// The view's scale changed: the handles keep their size on the screen.
    void viewScaled();

    /// Selected objects and bands, in definition order.
    std::vector<ObjectRef> selectedRefs() const;
    /// The same in the order the user picked them; the first is what alignment lines up with.
    const std::vector<ObjectRef>& selectionOrder() const { return m_order; }
    /// Selects `refs`; their order becomes the selection order.
    void select(const std::vector<ObjectRef>& refs);

    /// Where a band's top-left corner lies on the surface.
    QPointF bandOrigin(ObjectRef band) const;
    /// The band whose area, caption included, holds `scenePos`; none when outside all bands.
    std::optional<ObjectRef> bandAt(QPointF scenePos) const;

    /// Adds a data text bound to `field` of `dataset`, with its top-left corner at `scenePos`
    /// snapped to the grid, in the band found there; dropped on a barcode, the barcode encodes the
    /// field instead. Returns false when no band is there.
    bool dropField(const QString& dataset, const QString& field, QPointF scenePos);
    /// Makes a barcode encode `field` of `dataset`, as one step.
    void bindBarcode(ObjectRef barcode, const QString& dataset, const QString& field);
    /// Adds an object of `kind` with its defaults, placed as `dropField` places a field.
    bool dropObject(ObjectKind kind, QPointF scenePos);

    /// Moves (or with `resize`, grows) the selected objects by the given report units; with only
    /// bands selected, `resize` changes their height.
    void nudgeSelection(double dx, double dy, bool resize);

    /// Takes the positions and sizes the mouse gave the items into the document as one step. An
    /// object whose top-left corner now lies on another band moves into that band.
    void commitItemGeometry();
    /// Sets a band's height as one step; the bands below it keep their distance.
    void resizeBand(ObjectRef band, double height);

Q_SIGNALS:
    /// The user double-clicked an object other than a line to edit what it prints.
    void contentEditRequested(ObjectRef object);
    /// The mouse is over the page at this point, in millimetres from the printable area's corner.
    void pointerMoved(QPointF mm);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void sync(bool structural);
    void rebuild();
    void forget();
    void trackOrder();
    std::optional<ObjectRef> bodyAt(QPointF scenePos) const;
    DesignDocument& m_document;
    int m_page = 0;
    bool m_snapping = true;
    std::vector<BandItem*> m_bands;
    std::vector<ObjectItem*> m_objects;
    std::vector<ObjectRef> m_order;
    QRectF m_paper;
};

} // namespace quelvar::report
