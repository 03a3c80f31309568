#include "design_scene.h"

#include "design_items.h"

#include <QGraphicsSceneDragDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <cmath>

namespace quelvar::report {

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
    connect(&m_document, &DesignDocument::changed, this, &DesignScene::sync);
    rebuild();
}

double DesignScene::snap(double units) { return std::round(units / kGridUnits) * kGridUnits; }

void DesignScene::sync(bool structural)
{
    if (structural) {
        const auto selected = selectedRefs();
        rebuild();
        select(selected);
        return;
    }
    for (auto band : m_bands)
        band->refresh();
    for (auto object : m_objects)
        object->refresh();
}

DesignScene::~DesignScene() { forget(); }

// Deleting items changes the selection; nothing may look at them while they go.
void DesignScene::forget()
{
    const QSignalBlocker blocker(this);
    m_bands.clear();
    m_objects.clear();
    clear();
}

void DesignScene::rebuild()
{
    forget();
    const auto& pages = m_document.definition().pages;
    // One page is designed at a time; the listing has one.
    m_paper = {};
    if (pages.empty()) {
        setSceneRect(0, 0, 800, 600);
        return;
    }
    const ReportPage& page = pages.front();
    m_paper = QRectF(-page.marginLeft * kUnitsPerMm, -page.marginTop * kUnitsPerMm,
        page.paperWidth * kUnitsPerMm, page.paperHeight * kUnitsPerMm);
    QRectF used = m_paper;
    for (int b = 0; b < int(page.bands.size()); ++b) {
        auto band = new BandItem(m_document, { 0, b, -1 });
        addItem(band);
        m_bands.push_back(band);
        used |= band->sceneBoundingRect();
        for (int o = 0; o < int(page.bands[b].objects.size()); ++o)
            m_objects.push_back(new ObjectItem(m_document, { 0, b, o }, band));
    }
    setSceneRect(used.adjusted(-20, -20, 20, 20));
}

void DesignScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, QColor(0x8a, 0x93, 0x9e));
    if (m_paper.isEmpty())
        return;
    painter->fillRect(m_paper.translated(4, 4), QColor(0x5f, 0x66, 0x70));
    painter->fillRect(m_paper, QColor(0xf4, 0xf5, 0xf7));
}

std::vector<ObjectRef> DesignScene::selectedRefs() const
{
    std::vector<ObjectRef> refs;
    for (auto band : m_bands)
        if (band->isSelected())
            refs.push_back(band->ref());
    for (auto object : m_objects)
        if (object->isSelected())
            refs.push_back(object->ref());
    std::sort(refs.begin(), refs.end());
    return refs;
}

void DesignScene::select(const std::vector<ObjectRef>& refs)
{
    QSignalBlocker blocker(this);
    clearSelection();
    for (auto band : m_bands)
        band->setSelected(std::find(refs.begin(), refs.end(), band->ref()) != refs.end());
    for (auto object : m_objects)
        object->setSelected(std::find(refs.begin(), refs.end(), object->ref()) != refs.end());
    blocker.unblock();
    Q_EMIT selectionChanged();
}

QPointF DesignScene::bandOrigin(ObjectRef ref) const
{
    const Band* band = m_document.band(ref);
    return band ? QPointF(band->left, band->top) : QPointF();
}

std::optional<ObjectRef> DesignScene::bandAt(QPointF scenePos) const
{
    for (auto band : m_bands)
        if (band->sceneBoundingRect().contains(scenePos))
            return band->ref();
    return std::nullopt;
}

bool DesignScene::dropField(const QString& dataset, const QString& field, QPointF scenePos)
{
    const auto ref = bandAt(scenePos);
    if (!ref)
        return false;
    const QPointF local = scenePos - bandOrigin(*ref);
    const QString name = m_document.freeName(QStringLiteral("Memo"));
    ReportObject object;
    object.name = name;
    object.left = std::max(0.0, snap(local.x()));
    object.top = std::max(0.0, snap(local.y()));
    object.width = 25 * kUnitsPerMm;
    object.height = 5 * kUnitsPerMm;
    object.lines = { QStringLiteral("[%1.\"%2\"]").arg(dataset, field) };
    object.dataset = dataset;
    object.field = field;
    m_document.change(tr("Insertar campo %1").arg(field),
        [&](ReportDefinition& d) { d.pages[ref->page].bands[ref->band].objects.push_back(object); });
    const Band* band = m_document.band(*ref);
    select({ { ref->page, ref->band, int(band->objects.size()) - 1 } });
    return true;
}

void DesignScene::nudgeSelection(double dx, double dy, bool resize)
{
    std::vector<ObjectRef> objects;
    for (auto ref : selectedRefs())
        if (!ref.isBand())
            objects.push_back(ref);
    if (objects.empty())
        return;
    m_document.change(
        resize ? tr("Cambiar tamaño") : tr("Mover"),
        [&](ReportDefinition& d) {
            for (auto ref : objects) {
                ReportObject& o = d.pages[ref.page].bands[ref.band].objects[ref.object];
                if (resize) {
                    const double least = o.kind == ObjectKind::Line ? 0.0 : kGridUnits;
                    o.width = std::max(least, o.width + dx);
                    o.height = std::max(least, o.height + dy);
                } else {
                    o.left += dx;
                    o.top += dy;
                }
            }
        },
        resize ? QStringLiteral("keys-resize") : QStringLiteral("keys-move"));
}

void DesignScene::commitItemGeometry()
{
    std::vector<std::pair<ObjectRef, QRectF>> moved;
    for (auto item : m_objects) {
        const ReportObject* o = m_document.object(item->ref());
        const QRectF now(item->pos(), item->size());
        if (o && now != QRectF(o->left, o->top, o->width, o->height))
            moved.emplace_back(item->ref(), now);
    }
    if (moved.empty())
        return;
    m_document.change(tr("Mover"), [&](ReportDefinition& d) {
        for (const auto& [ref, box] : moved) {
            ReportObject& o = d.pages[ref.page].bands[ref.band].objects[ref.object];
            o.left = box.x();
            o.top = box.y();
            o.width = box.width();
            o.height = box.height();
        }
    });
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
    default:
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DesignScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    commitItemGeometry();
}

void DesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    event->setAccepted(event->mimeData()->hasFormat(QLatin1String(kFieldMimeType)));
}

void DesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    const bool ok = event->mimeData()->hasFormat(QLatin1String(kFieldMimeType)) && bandAt(event->scenePos());
    event->setAccepted(ok);
    if (ok)
        event->acceptProposedAction();
}

void DesignScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    const QString data = QString::fromUtf8(event->mimeData()->data(QLatin1String(kFieldMimeType)));
    const auto parts = data.split(QLatin1Char('\n'));
    if (parts.size() != 2 || !dropField(parts[0], parts[1], event->scenePos())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

} // namespace quelvar::report
