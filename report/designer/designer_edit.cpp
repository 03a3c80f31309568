// The designer's edit commands: adding, removing, copying and arranging objects, bands and pages.
#include "designer_window.h"

#include "design_objects.h"
#include "design_scene.h"

#include <QGraphicsView>
#include <QTabBar>

namespace quelvar::report {

namespace {

    // Gives the stem that freeName numbers for a new band of each kind; a kind outside the
    // enumerators gets "Band".
    QString bandPrefix(BandKind kind)
    {
        switch (kind) {
        case BandKind::ReportTitle:
            return QStringLiteral("ReportTitle");
        case BandKind::PageHeader:
            return QStringLiteral("PageHeader");
        case BandKind::GroupHeader:
            return QStringLiteral("GroupHeader");
        case BandKind::MasterData:
            return QStringLiteral("MasterData");
        case BandKind::GroupFooter:
            return QStringLiteral("GroupFooter");
        case BandKind::ReportSummary:
            return QStringLiteral("ReportSummary");
        case BandKind::PageFooter:
            return QStringLiteral("PageFooter");
        }
        return QStringLiteral("Band");
    }

    // "Memo14" gives "Memo": copies are numbered afresh after the name's stem.
    QString namePrefix(const QString& name)
    {
        qsizetype end = name.size();
        while (end > 0 && name[end - 1].isDigit())
            --end;
        // A name that is empty or made only of digits falls back to "Memo".
        return end > 0 ? name.left(end) : QStringLiteral("Memo");
    }

} // namespace

// The pick order is kept, so the first entry is the one that align and sameSize copy.
std::vector<ObjectRef> DesignerWindow::selectedObjects() const
{
    std::vector<ObjectRef> objects;
    for (auto ref : m_scene->selectionOrder())
        if (!ref.isBand())
            objects.push_back(ref);
    return objects;
}

// New objects go to the band of the first picked item, band or object alike. With nothing selected
// they go to band 0 of the shown page, which may not exist.
ObjectRef DesignerWindow::targetBand() const
{
    const auto selected = m_scene->selectionOrder();
    if (!selected.empty())
        return { selected.front().page, selected.front().band, -1 };
    return { m_scene->page(), 0, -1 };
}

void DesignerWindow::addObject(ReportObject object)
{
    const ObjectRef band = targetBand();
    // Nothing is added when the target band does not exist, as on a page without bands.
    if (!m_document.band(band))
        return;
    m_document.change(tr("Insertar %1").arg(object.name),
        [&](ReportDefinition& d) { bandOf(d, band).objects.push_back(object); });
    m_scene->select({ { band.page, band.band, int(m_document.band(band)->objects.size()) - 1 } });
}

void DesignerWindow::addText() { insertObject(ObjectKind::Text); }

void DesignerWindow::addLine() { insertObject(ObjectKind::Line); }

void DesignerWindow::insertObject(ObjectKind kind) { addObject(newObject(kind, m_document.definition())); }

void DesignerWindow::addBand(BandKind kind)
{
    // A band needs a page, so a page is made first when the template has none.
    if (m_document.definition().pages.empty())
        addPage();
    const int pageIndex = m_scene->page();
    const ReportPage& page = *m_document.page(pageIndex);
    Band band;
    band.kind = kind;
    band.name = m_document.freeName(bandPrefix(kind));
    // The band spans the printable width: a 215.9 mm sheet with 10 mm margins on each side gives
    // 195.9 mm in units.
    band.width = (page.paperWidth - page.marginLeft - page.marginRight) * kUnitsPerMm;
    band.height = 6 * kUnitsPerMm;
    // Below the lowest band, leaving room for its caption.
    double bottom = 0;
    for (const Band& b : page.bands)
        bottom = std::max(bottom, b.top + b.height);
    // A lowest band ending at 40 units gives a top of snap(40 + 16 + g), which leaves room for the
    // caption and one grid step.
    band.top = DesignScene::snap(bottom + kCaptionUnits + kGridUnits);
    if (kind == BandKind::MasterData)
        band.dataset = QStringLiteral("frxDBDataset1");
    m_document.change(tr("Insertar banda %1").arg(band.name),
        [&](ReportDefinition& d) { d.pages[std::size_t(pageIndex)].bands.push_back(band); });
    m_scene->select({ { pageIndex, int(m_document.page(pageIndex)->bands.size()) - 1, -1 } });
}

void DesignerWindow::addPage()
{
    ReportPage page;
    // A new page copies the shown page's paper and margins but none of its bands.
    if (const ReportPage* shown = m_document.page(m_scene->page())) {
        page = *shown;
        page.bands.clear();
    } else {
        // A Letter sheet, as the suite's listings use.
        page.paperCode = 1;
        page.paperWidth = 215.9;
        page.paperHeight = 279.4;
    }
    page.name = m_document.freeName(QStringLiteral("Page"));
    m_document.change(tr("Insertar página"), [&](ReportDefinition& d) { d.pages.push_back(page); });
    // The new page is the last one, so the last tab is shown.
    m_tabs->setCurrentIndex(int(m_document.definition().pages.size()) - 1);
}

void DesignerWindow::deletePage()
{
    const int page = m_scene->page();
    // The only page left is never deleted.
    if (m_document.definition().pages.size() < 2)
        return;
    // The selection is cleared first, so that no refs point into the page being removed.
    m_scene->select({});
    m_document.change(
        tr("Eliminar página"), [&](ReportDefinition& d) { d.pages.erase(d.pages.begin() + page); });
}

void DesignerWindow::deleteSelection()
{
    // selectedRefs is sorted, so the walk from the back removes higher indices first.
    const auto selected = m_scene->selectedRefs();
    if (selected.empty())
        return;
    m_scene->select({});
    m_document.change(tr("Eliminar"), [&](ReportDefinition& d) {
        // From the back, so that the indices still to remove stay good; a removed band takes its
        // objects with it.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            auto& bands = d.pages[std::size_t(it->page)].bands;
            if (it->isBand())
                bands.erase(bands.begin() + it->band);
            else if (std::find(selected.begin(), selected.end(), ObjectRef { it->page, it->band, -1 })
                == selected.end())
                bands[std::size_t(it->band)].objects.erase(
                    bands[std::size_t(it->band)].objects.begin() + it->object);
        }
    });
}

void DesignerWindow::copySelection()
{
    const auto objects = selectedObjects();
    if (objects.empty())
        return;
    m_clipboard.clear();
    // The clipboard is refilled in sorted order. Each entry holds the object's band index and a
    // copy of its data, so a paste can return to the original band.
    for (const auto& ref : m_scene->selectedRefs())
        if (!ref.isBand())
            m_clipboard.emplace_back(ref.band, *m_document.object(ref));
    updateActions();
}

void DesignerWindow::cutSelection()
{
    if (selectedObjects().empty())
        return;
    // deleteSelection also removes any bands that are selected along with the objects.
    copySelection();
    deleteSelection();
}

void DesignerWindow::paste()
{
    if (m_clipboard.empty() || !m_document.page(m_scene->page()))
        return;
    const int page = m_scene->page();
    const int bandCount = int(m_document.page(page)->bands.size());
    const auto selected = m_scene->selectionOrder();
    // Pasting needs at least one band on the page.
    if (bandCount == 0)
        return;
    std::vector<std::pair<int, ReportObject>> copies;
    // Each copy is added to a scratch copy of the definition as soon as it is named, so freeName
    // sees the earlier copies and gives each a different name. The document changes afterwards, in
    // one step.
    ReportDefinition names = m_document.definition();
    for (auto [band, object] : m_clipboard) {
        if (!selected.empty())
            band = selected.front().band;
        band = std::clamp(band, 0, bandCount - 1);
        // Over the original when it is still there, the copy would hide it: set it off a little.
        const auto& existing = names.pages[std::size_t(page)].bands[std::size_t(band)].objects;
        // The exact position is compared with every object in that band, copies already placed
        // included, and a match moves the copy by two grid steps.
        const bool covers = std::any_of(existing.begin(), existing.end(),
            [&](const ReportObject& o) { return o.left == object.left && o.top == object.top; });
        if (covers) {
            object.left += 2 * kGridUnits;
            object.top += 2 * kGridUnits;
        }
        // Each copy needs a name of its own; the names given so far count as taken.
        object.name = freeName(names, namePrefix(object.name));
        names.pages[std::size_t(page)].bands[std::size_t(band)].objects.push_back(object);
        copies.emplace_back(band, object);
    }
    std::vector<ObjectRef> pasted;
    m_document.change(tr("Pegar"), [&](ReportDefinition& d) {
        for (auto& [band, object] : copies) {
            auto& objects = d.pages[std::size_t(page)].bands[std::size_t(band)].objects;
            objects.push_back(object);
            // Each copy is appended, so its index is the band's size less one at that moment.
            pasted.push_back({ page, band, int(objects.size()) - 1 });
        }
    });
    m_scene->select(pasted);
}

void DesignerWindow::selectAll()
{
    std::vector<ObjectRef> all;
    // Only objects are selected, never bands.
    if (const ReportPage* page = m_document.page(m_scene->page()))
        for (int b = 0; b < int(page->bands.size()); ++b)
            for (int o = 0; o < int(page->bands[std::size_t(b)].objects.size()); ++o)
                all.push_back({ m_scene->page(), b, o });
    m_scene->select(all);
}

// The first picked object stays put and the others line up with it. For Right, with the first at
// left 10 and width 30, an object of width 20 goes to left 20.
void DesignerWindow::align(Edge edge)
{
    const auto objects = selectedObjects();
    if (objects.size() < 2)
        return;
    m_document.change(tr("Alinear"), [&](ReportDefinition& d) {
        // The first object is copied by value because the loop also writes to its own entry.
        const ReportObject first = objectOf(d, objects.front());
        for (auto ref : objects) {
            ReportObject& o = objectOf(d, ref);
            switch (edge) {
            case Edge::Left:
                o.left = first.left;
                break;
            case Edge::Right:
                o.left = first.left + first.width - o.width;
                break;
            case Edge::Top:
                o.top = first.top;
                break;
            case Edge::Bottom:
                o.top = first.top + first.height - o.height;
                break;
            case Edge::CenterHorizontally:
                o.left = first.left + (first.width - o.width) / 2;
                break;
            case Edge::CenterVertically:
                o.top = first.top + (first.height - o.height) / 2;
                break;
            }
        }
    });
}

void DesignerWindow::sameSize(Extent extent)
{
    const auto objects = selectedObjects();
    if (objects.size() < 2)
        return;
    m_document.change(
        extent == Extent::Width ? tr("Igualar ancho") : tr("Igualar alto"), [&](ReportDefinition& d) {
            // The first pick's size is copied for the same reason, and only the chosen extent
            // changes.
            const ReportObject first = objectOf(d, objects.front());
            for (auto ref : objects)
                (extent == Extent::Width ? objectOf(d, ref).width : objectOf(d, ref).height)
                    = extent == Extent::Width ? first.width : first.height;
        });
}

void DesignerWindow::bringToFront(bool front)
{
    auto objects = selectedObjects();
    if (objects.empty())
        return;
    std::sort(objects.begin(), objects.end());
    std::vector<ObjectRef> after;
    m_document.change(front ? tr("Traer al frente") : tr("Enviar al fondo"), [&](ReportDefinition& d) {
        // Per band, the picked objects keep their order among themselves and go to one end.
        for (auto& band : d.pages[std::size_t(m_scene->page())].bands) {
            // The band's index comes from its address within the page's vector.
            const int b = int(&band - d.pages[std::size_t(m_scene->page())].bands.data());
            std::vector<ReportObject> picked;
            std::vector<ReportObject> rest;
            for (int o = 0; o < int(band.objects.size()); ++o) {
                const bool isPicked
                    = std::find(objects.begin(), objects.end(), ObjectRef { m_scene->page(), b, o })
                    != objects.end();
                (isPicked ? picked : rest).push_back(band.objects[std::size_t(o)]);
            }
            if (picked.empty())
                continue;
            // With five objects of which two are picked, bringing to the front puts them at 3 and
            // 4, and sending to the back puts them at 0 and 1.
            const int start = front ? int(rest.size()) : 0;
            for (int i = 0; i < int(picked.size()); ++i)
                after.push_back({ m_scene->page(), b, start + i });
            // The band is put back together as the kept objects and then the picked ones, or the
            // other way round.
            band.objects = front ? rest : picked;
            auto& tail = front ? picked : rest;
            band.objects.insert(band.objects.end(), tail.begin(), tail.end());
        }
    });
    m_scene->select(after);
}

} // namespace quelvar::report
