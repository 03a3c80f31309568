/*
 * Shows one page of the report as graphics items and turns mouse, keyboard and drag-and-drop input
 * into document changes. rebuild makes a BandItem for each band and an ObjectItem for each object.
 * Each item holds an ObjectRef (page, band, object index) and reads the document when it
 * refreshes. Every edit goes through DesignDocument::change, whose changed signal reaches sync: a
 * plain change only refreshes the items, and a structural one rebuilds them and selects again. The
 * selection is kept twice, as Qt's item selection and as m_order, the pick order; trackOrder
 * follows it and select overwrites it with signals blocked.
 */
#include "design_scene.h"

#include "design_items.h"
#include "design_objects.h"

#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <cmath>

namespace quelvar::report {

// The payload is the dataset and the field joined by a newline. dropEvent splits on that newline
// and needs exactly two parts, so a name that holds a newline is refused. The text form offers the
// same reference to any other drop target.
QMimeData* fieldMimeData(const QString& dataset, const QString& field)
{
    auto data = new QMimeData;
    data->setData(QLatin1String(kFieldMimeType), (dataset + QLatin1Char('\n') + field).toUtf8());
    data->setText(QStringLiteral("[%1.\"%2\"]").arg(dataset, field));
    return data;
}

DesignScene::DesignScene(DesignDocument& document, QObject* parent)
    : QGraphicsScene(parent)
    , m_document(document)
{
    // Both connections are made before the first rebuild. trackOrder follows Qt's selection only
    // while the scene's signals are not blocked.
    connect(&m_document, &DesignDocument::changed, this, &DesignScene::sync);
    connect(this, &QGraphicsScene::selectionChanged, this, &DesignScene::trackOrder);
    rebuild();
}

// The items are cleared with signals blocked, so no selectionChanged reaches trackOrder while the
// scene is torn down.
DesignScene::~DesignScene() { forget(); }

// The value is rounded to the nearest grid line: with g = kGridUnits, 1.4g gives g and 1.6g gives
// 2g. Halves round away from zero.
double DesignScene::snap(double units) { return std::round(units / kGridUnits) * kGridUnits; }

// Only the horizontal scale of the first view counts. With no view, or a scale of zero or less,
// the result is 1; a view zoomed to 2 gives 0.5.
double DesignScene::unitsPerPixel() const
{
    const auto shown = views();
    const double scale = shown.isEmpty() ? 1.0 : shown.front()->transform().m11();
    return scale > 0 ? 1.0 / scale : 1.0;
}

// Items size their handles from unitsPerPixel, so each of them refreshes after a zoom.
void DesignScene::viewScaled()
{
    for (auto band : m_bands)
        band->refresh();
    for (auto object : m_objects)
        object->refresh();
}

void DesignScene::setPage(int page)
{
    const int pages = int(m_document.definition().pages.size());
    // The page is kept among those that exist, and is 0 when there are none. Choosing the page
    // already shown does nothing.
    page = std::clamp(page, 0, std::max(0, pages - 1));
    if (page == m_page)
        return;
    m_page = page;
    rebuild();
    // The selection is cleared because its refs point at items on the old page.
    select({});
}

void DesignScene::sync(bool structural)
{
    // A structural change may have removed or renumbered pages, bands or objects, so the items are
    // rebuilt. Only the picked refs that still resolve on the shown page are selected again, in
    // their old order.
    if (structural) {
        // This copy is taken before rebuild, because forget clears m_order.
        const auto selected = m_order;
        const int pages = int(m_document.definition().pages.size());
        m_page = std::clamp(m_page, 0, std::max(0, pages - 1));
        rebuild();
        std::vector<ObjectRef> still;
        for (const auto& ref : selected)
            if (ref.page == m_page
                && (ref.isBand() ? m_document.band(ref) != nullptr : m_document.object(ref) != nullptr))
                still.push_back(ref);
        select(still);
        return;
    }
    // For a plain change the item set still matches the document, so each item only reads its data
    // again.
    for (auto band : m_bands)
        band->refresh();
    for (auto object : m_objects)
        object->refresh();
}

// Deleting items changes the selection; nothing may look at them while they go.
void DesignScene::forget()
{
    // The pointer lists are emptied before clear(), which deletes the items they point to.
    const QSignalBlocker blocker(this);
    m_bands.clear();
    m_objects.clear();
    m_order.clear();
    clear();
}

void DesignScene::rebuild()
{
    forget();
    // An empty m_paper tells drawBackground that there is no page to draw.
    m_paper = {};
    const ReportPage* page = m_document.page(m_page);
    if (!page) {
        // With no page, a fixed scene rect leaves room for the placeholder message.
        setSceneRect(0, 0, 800, 600);
        return;
    }
    // Scene coordinates start at the printable area's top-left corner, so the paper begins at
    // minus the margins; a 10 mm left margin puts the paper's left edge at -10 mm in units.
    m_paper = QRectF(-page->marginLeft * kUnitsPerMm, -page->marginTop * kUnitsPerMm,
        page->paperWidth * kUnitsPerMm, page->paperHeight * kUnitsPerMm);
    QRectF used = m_paper;
    for (int b = 0; b < int(page->bands.size()); ++b) {
        auto band = new BandItem(m_document, { m_page, b, -1 });
        addItem(band);
        m_bands.push_back(band);
        // The scene rect grows to take in any band that reaches past the paper, and gets 20 units
        // of slack on each side.
        used |= band->sceneBoundingRect();
        for (int o = 0; o < int(page->bands[b].objects.size()); ++o)
            m_objects.push_back(new ObjectItem(m_document, { m_page, b, o }, band));
    }
    setSceneRect(used.adjusted(-20, -20, 20, 20));
}

void DesignScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, QColor(0x8a, 0x93, 0x9e));
    if (m_paper.isEmpty()) {
        painter->setPen(Qt::white);
        painter->drawText(sceneRect(), Qt::AlignCenter | Qt::TextWordWrap,
            tr("La plantilla no tiene páginas.\nInsertar › Página o Insertar › Banda empiezan el diseño."));
        return;
    }
    // The darker rectangle, set off by 4 units, lies under the paper as its shadow.
    painter->fillRect(m_paper.translated(4, 4), QColor(0x5f, 0x66, 0x70));
    painter->fillRect(m_paper, QColor(0xfb, 0xfb, 0xfc));
    // The margins, as a thin frame around the printable area.
    const ReportPage* page = m_document.page(m_page);
    // The rectangle is drawn at the origin, so its size is the paper size less the margins.
    const QRectF printable(0, 0, (page->paperWidth - page->marginLeft - page->marginRight) * kUnitsPerMm,
        (page->paperHeight - page->marginTop - page->marginBottom) * kUnitsPerMm);
    // A width of 0 makes a cosmetic pen in Qt: one pixel wide at any zoom.
    painter->setPen(QPen(QColor(0xc4, 0xcb, 0xd4), 0, Qt::DashLine));
    painter->drawRect(printable);
}

std::vector<ObjectRef> DesignScene::selectedRefs() const
{
    std::vector<ObjectRef> refs = m_order;
    // Sorting by ObjectRef's ordering lets deletion walk the result from the back.
    std::sort(refs.begin(), refs.end());
    return refs;
}

// Runs on each selectionChanged. Refs no longer selected are dropped from m_order, and newly
// selected ones are added after the refs kept, so the first pick stays first while it stays
// selected. Several refs selected in one change are added in scan order, bands before objects.
void DesignScene::trackOrder()
{
    std::vector<ObjectRef> now;
    for (auto band : m_bands)
        if (band->isSelected())
            now.push_back(band->ref());
    for (auto object : m_objects)
        if (object->isSelected())
            now.push_back(object->ref());
    std::erase_if(
        m_order, [&](const ObjectRef& r) { return std::find(now.begin(), now.end(), r) == now.end(); });
    for (const auto& ref : now)
        if (std::find(m_order.begin(), m_order.end(), ref) == m_order.end())
            m_order.push_back(ref);
}

void DesignScene::select(const std::vector<ObjectRef>& refs)
{
    // With signals blocked, trackOrder does not rebuild m_order in scan order while items are
    // toggled. The order is taken from refs instead, and one selectionChanged is sent at the end.
    QSignalBlocker blocker(this);
    clearSelection();
    for (auto band : m_bands)
        band->setSelected(std::find(refs.begin(), refs.end(), band->ref()) != refs.end());
    for (auto object : m_objects)
        object->setSelected(std::find(refs.begin(), refs.end(), object->ref()) != refs.end());
    m_order.clear();
    // Refs on other pages and repeated refs are left out of m_order.
    for (const auto& ref : refs)
        if (ref.page == m_page && std::find(m_order.begin(), m_order.end(), ref) == m_order.end())
            m_order.push_back(ref);
    blocker.unblock();
    Q_EMIT selectionChanged();
}

QPointF DesignScene::bandOrigin(ObjectRef ref) const
{
    const Band* band = m_document.band(ref);
    // Band positions are scene coordinates as they stand; a ref that finds no band gives the
    // origin.
    return band ? QPointF(band->left, band->top) : QPointF();
}

// The test uses each band item's scene bounding rect, caption included. Where rects overlap, the
// first band in page order wins.
std::optional<ObjectRef> DesignScene::bandAt(QPointF scenePos) const
{
    for (auto band : m_bands)
        if (band->sceneBoundingRect().contains(scenePos))
            return band->ref();
    return std::nullopt;
}

// Unlike bandAt, this tests only the band's body as the document stores it, without the caption.
// An object dragged onto a caption therefore stays in its own band.
std::optional<ObjectRef> DesignScene::bodyAt(QPointF scenePos) const
{
    for (auto band : m_bands) {
        const Band* b = m_document.band(band->ref());
        if (b && QRectF(b->left, b->top, b->width, b->height).contains(scenePos))
            return band->ref();
    }
    return std::nullopt;
}

bool DesignScene::dropField(const QString& dataset, const QString& field, QPointF scenePos)
{
    const auto ref = bandAt(scenePos);
    if (!ref)
        return false;
    // items() lists the topmost item first, so the barcode on top takes the field instead of a new
    // text.
    for (QGraphicsItem* item : items(scenePos)) {
        const auto object = dynamic_cast<ObjectItem*>(item);
        const ReportObject* o = object ? m_document.object(object->ref()) : nullptr;
        if (o && o->kind == ObjectKind::Barcode) {
            bindBarcode(object->ref(), dataset, field);
            return true;
        }
    }
    // The position becomes local to the band, snapped when snapping is on, and never left of or
    // above the band's corner.
    const QPointF local = scenePos - bandOrigin(*ref);
    ReportObject object;
    object.name = m_document.freeName(QStringLiteral("Memo"));
    object.left = std::max(0.0, snapped(local.x()));
    object.top = std::max(0.0, snapped(local.y()));
    object.width = 25 * kUnitsPerMm;
    object.height = 5 * kUnitsPerMm;
    object.lines = { QStringLiteral("[%1.\"%2\"]").arg(dataset, field) };
    object.dataset = dataset;
    object.field = field;
    // The insertion is one step. The new object is the band's last, so its index is the band's
    // object count less one.
    m_document.change(tr("Insertar campo %1").arg(field),
        [&](ReportDefinition& d) { bandOf(d, *ref).objects.push_back(object); });
    const Band* band = m_document.band(*ref);
    select({ { ref->page, ref->band, int(band->objects.size()) - 1 } });
    return true;
}

void DesignScene::bindBarcode(ObjectRef barcode, const QString& dataset, const QString& field)
{
    m_document.change(tr("Asignar campo %1").arg(field), [&](ReportDefinition& d) {
        ReportObject& o = objectOf(d, barcode);
        // The barcode's lines are all replaced by the one field reference.
        o.lines = QStringList { QStringLiteral("[%1.\"%2\"]").arg(dataset, field) };
        o.dataset = dataset;
        o.field = field;
    });
    select({ barcode });
}

bool DesignScene::dropObject(ObjectKind kind, QPointF scenePos)
{
    const auto ref = bandAt(scenePos);
    if (!ref)
        return false;
    const QPointF local = scenePos - bandOrigin(*ref);
    // The name and size come from newObject, which names the object from the definition as it is
    // before the insertion.
    ReportObject object = newObject(kind, m_document.definition());
    object.left = std::max(0.0, snapped(local.x()));
    object.top = std::max(0.0, snapped(local.y()));
    m_document.change(tr("Insertar %1").arg(object.name),
        [&](ReportDefinition& d) { bandOf(d, *ref).objects.push_back(object); });
    select({ { ref->page, ref->band, int(m_document.band(*ref)->objects.size()) - 1 } });
    return true;
}

void DesignScene::nudgeSelection(double dx, double dy, bool resize)
{
    std::vector<ObjectRef> objects;
    std::vector<ObjectRef> bands;
    // Bands are acted on only when no object is selected.
    for (auto ref : selectedRefs())
        (ref.isBand() ? bands : objects).push_back(ref);
    if (objects.empty()) {
        // A band can only change height, only one band at a time, and only when resizing by an up
        // or down step; its height never goes below one grid step.
        if (resize && dy != 0 && bands.size() == 1)
            m_document.change(
                tr("Cambiar alto de banda"),
                [&](ReportDefinition& d) {
                    const double height = bandOf(d, bands.front()).height + dy;
                    setBandHeight(
                        d.pages[std::size_t(m_page)], bands.front().band, std::max(kGridUnits, height));
                },
                QStringLiteral("keys-band"));
        return;
    }
    m_document.change(
        resize ? tr("Cambiar tamaño") : tr("Mover"),
        [&](ReportDefinition& d) {
            for (auto ref : objects) {
                ReportObject& o = objectOf(d, ref);
                if (resize) {
                    // Lines may shrink to zero in either direction; every other object keeps at
                    // least one grid step.
                    const double least = o.kind == ObjectKind::Line ? 0.0 : kGridUnits;
                    o.width = std::max(least, o.width + dx);
                    o.height = std::max(least, o.height + dy);
                } else {
                    // Moves are neither snapped nor clamped: each key press shifts by exactly dx
                    // and dy.
                    o.left += dx;
                    o.top += dy;
                }
            }
        },
        resize ? QStringLiteral("keys-resize") : QStringLiteral("keys-move"));
}

void DesignScene::resizeBand(ObjectRef band, double height)
{
    m_document.change(tr("Cambiar alto de banda"), [&](ReportDefinition& d) {
        // The band never gets less than one grid step of height.
        setBandHeight(d.pages[std::size_t(band.page)], band.band, std::max(kGridUnits, height));
    });
}

// Runs after every mouse release. Each object item's position and size are compared with the
// document, and only those that differ are committed, so a click without a drag changes nothing.
void DesignScene::commitItemGeometry()
{
    struct Moved {
        ObjectRef ref;
        QRectF box;
        int toBand;
    };
    std::vector<Moved> moved;
    for (auto item : m_objects) {
        const ReportObject* o = m_document.object(item->ref());
        // item->pos() is relative to the parent band, like the document's left and top.
        QRectF box(item->pos(), item->size());
        if (!o || box == QRectF(o->left, o->top, o->width, o->height))
            continue;
        int to = item->ref().band;
        // The item's top-left scene point picks its band. Over another band's body, the box is
        // measured again from that band's origin.
        const auto there = bodyAt(item->scenePos());
        if (there && there->band != to) {
            to = there->band;
            box.moveTopLeft(item->scenePos() - bandOrigin(*there));
        }
        moved.push_back({ item->ref(), box, to });
    }
    if (moved.empty())
        return;

    // Where every selected object ends up, so that it stays selected in its new band.
    const auto selected = m_order;
    std::vector<ObjectRef> after;
    m_document.change(tr("Mover"), [&](ReportDefinition& d) {
        auto& bands = d.pages[std::size_t(m_page)].bands;
        std::vector<ObjectRef> leaving;
        std::vector<std::vector<ReportObject>> arriving(bands.size());
        std::vector<std::pair<ObjectRef, ObjectRef>> newRefs;
        for (const auto& m : moved) {
            // The geometry is written first, at the old indices, before any object is removed.
            ReportObject& o = objectOf(d, m.ref);
            o.left = m.box.x();
            o.top = m.box.y();
            o.width = m.box.width();
            o.height = m.box.height();
            if (m.toBand != m.ref.band) {
                leaving.push_back(m.ref);
                arriving[std::size_t(m.toBand)].push_back(o);
            }
        }
        // Removing from the highest ref down keeps the lower indices valid while erasing.
        std::sort(leaving.rbegin(), leaving.rend());
        for (const auto& ref : leaving)
            bands[std::size_t(ref.band)].objects.erase(
                bands[std::size_t(ref.band)].objects.begin() + ref.object);
        // Arrivals are added after the objects each band still holds, and firstArrival records
        // where they start; a band left with 3 objects that receives 2 holds them at 3 and 4.
        std::vector<int> firstArrival(bands.size());
        for (std::size_t b = 0; b < bands.size(); ++b) {
            firstArrival[b] = int(bands[b].objects.size());
            for (auto& o : arriving[b])
                bands[b].objects.push_back(std::move(o));
        }
        std::vector<int> arrived(bands.size());
        // Bands keep their refs, and a moved object takes the next arrival index in its new band.
        // An object that stayed moves down by the removals before it in its band: object 5 becomes
        // 3 when objects 1 and 3 left.
        for (const auto& ref : selected) {
            if (ref.isBand()) {
                after.push_back(ref);
                continue;
            }
            const auto m = std::find_if(moved.begin(), moved.end(),
                [&](const Moved& x) { return x.ref == ref && x.toBand != ref.band; });
            if (m != moved.end()) {
                after.push_back({ m_page, m->toBand,
                    firstArrival[std::size_t(m->toBand)] + arrived[std::size_t(m->toBand)]++ });
                continue;
            }
            const auto before = std::count_if(leaving.begin(), leaving.end(),
                [&](const ObjectRef& l) { return l.band == ref.band && l.object < ref.object; });
            after.push_back({ m_page, ref.band, ref.object - int(before) });
        }
    });
    select(after);
}

void DesignScene::keyPressEvent(QKeyEvent* event)
{
    // Control moves by one unit for fine placing; otherwise by the grid.
    const double step = event->modifiers() & Qt::ControlModifier ? 1.0 : kGridUnits;
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        nudgeSelection(-step, 0, resize);
        break;
    case Qt::Key_Right:
        nudgeSelection(step, 0, resize);
        break;
    case Qt::Key_Up:
        nudgeSelection(0, -step, resize);
        break;
    case Qt::Key_Down:
        nudgeSelection(0, step, resize);
        break;
    case Qt::Key_Escape:
        // Escape lets go of the selection first; only with nothing selected does it close.
        if (m_order.empty()) {
            // An ignored event passes the key on to the widgets above.
            event->ignore();
            return;
        }
        select({});
        break;
    default:
        // Other keys go to the base class, which hands them to the focused item.
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DesignScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseMoveEvent(event);
    // Scene coordinates are in units with the printable corner at 0, so dividing by kUnitsPerMm
    // gives millimetres from that corner.
    Q_EMIT pointerMoved(event->scenePos() / kUnitsPerMm);
}

void DesignScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    // The base class has finished moving or resizing the items, so their new geometry is committed
    // now.
    commitItemGeometry();
}

void DesignScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The first object under the pointer that is not a line, topmost first, gets the edit request;
    // lines and empty spots go to the base class.
    for (auto item : items(event->scenePos())) {
        if (auto object = dynamic_cast<ObjectItem*>(item)) {
            const ReportObject* o = m_document.object(object->ref());
            if (o && o->kind != ObjectKind::Line) {
                select({ object->ref() });
                Q_EMIT contentEditRequested(object->ref());
                event->accept();
                return;
            }
        }
    }
    QGraphicsScene::mouseDoubleClickEvent(event);
}

void DesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    const QMimeData& data = *event->mimeData();
    // Either payload is accepted anywhere on entry, and dragMoveEvent then narrows this to points
    // over a band.
    event->setAccepted(data.hasFormat(QLatin1String(kFieldMimeType)) || objectKindOf(data));
}

void DesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    const QMimeData& data = *event->mimeData();
    const bool ok
        = (data.hasFormat(QLatin1String(kFieldMimeType)) || objectKindOf(data)) && bandAt(event->scenePos());
    event->setAccepted(ok);
    if (ok)
        event->acceptProposedAction();
}

void DesignScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    bool dropped = false;
    if (const auto kind = objectKindOf(*event->mimeData())) {
        dropped = dropObject(*kind, event->scenePos());
    } else {
        // Without a field payload the string is empty and splits into one part, so the drop is
        // refused.
        const QString data = QString::fromUtf8(event->mimeData()->data(QLatin1String(kFieldMimeType)));
        const auto parts = data.split(QLatin1Char('\n'));
        dropped = parts.size() == 2 && dropField(parts[0], parts[1], event->scenePos());
    }
    if (!dropped) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

} // namespace quelvar::report
