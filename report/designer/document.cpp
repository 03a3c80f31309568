/*
 * DesignDocument keeps one report definition and routes edits through a Qt undo stack. change
 * copies the definition, applies the edit to the copy, and pushes a SnapshotCommand holding both
 * whole definitions, but only when they differ. Pushing runs redo, so every change, undo and redo
 * ends in set. set stores the definition, emits changed saying whether the layout's shape differs,
 * and emits pageTouched with the first page that differs. reset replaces the definition without an
 * undo step. The free helpers name band kinds, reach bands and objects by reference, resize bands
 * and find unused names.
 */
#include "document.h"

#include <QUndoCommand>

namespace quelvar::report {

namespace {

    // Compares page counts, per-page band counts, band kinds and per-band object counts only, so
    // edits to names, heights or object properties count as not structural.
    bool sameStructure(const ReportDefinition& a, const ReportDefinition& b)
    {
        if (a.pages.size() != b.pages.size())
            return false;
        for (size_t p = 0; p < a.pages.size(); ++p) {
            const auto& ba = a.pages[p].bands;
            const auto& bb = b.pages[p].bands;
            if (ba.size() != bb.size())
                return false;
            for (size_t i = 0; i < ba.size(); ++i)
                if (ba[i].objects.size() != bb[i].objects.size() || ba[i].kind != bb[i].kind)
                    return false;
        }
        return true;
    }

} // namespace

// A value outside the listed cases gets an empty name.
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

// No bounds check: ref must name an existing page and band, and its object index is ignored here.
Band& bandOf(ReportDefinition& definition, ObjectRef ref)
{
    return definition.pages[std::size_t(ref.page)].bands[std::size_t(ref.band)];
}

ReportObject& objectOf(ReportDefinition& definition, ObjectRef ref)
{
    return bandOf(definition, ref).objects[std::size_t(ref.object)];
}

// Only bands whose top is below the resized band's top move. For example, with a band at top 0 and
// height 20 and the next band at top 20, a new height of 30 gives a delta of 10 and moves the next
// band to 30.
void setBandHeight(ReportPage& page, int band, double height)
{
    Band& resized = page.bands[std::size_t(band)];
    const double delta = height - resized.height;
    for (Band& other : page.bands)
        if (other.top > resized.top)
            other.top += delta;
    resized.height = height;
}

// Whole definitions before and after: a listing is a few kilobytes, and one kind of step for every
// change keeps undo exact whatever the change was.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(DesignDocument& document, const QString& text, ReportDefinition before,
        ReportDefinition after, QString mergeKey)
        : QUndoCommand(text)
        , m_document(document)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_mergeKey(std::move(mergeKey))
    {
    }
    void undo() override { m_document.set(m_before); }
    void redo() override { m_document.set(m_after); }
    // An id of -1 is never merged. Every keyed command shares id 1, so mergeWith itself must
    // reject a different key.
    int id() const override { return m_mergeKey.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        auto next = static_cast<const SnapshotCommand*>(other);
        if (next->m_mergeKey != m_mergeKey)
            return false;
        // The merged step keeps its own before and takes the newer after, so one undo reverts the
        // whole run of same-key edits.
        m_after = next->m_after;
        return true;
    }

private:
    DesignDocument& m_document;
    ReportDefinition m_before;
    ReportDefinition m_after;
    QString m_mergeKey;
};

DesignDocument::DesignDocument(QObject* parent)
    : QObject(parent)
{
}

void DesignDocument::reset(const ReportDefinition& definition)
{
    // reset clears the undo history and marks this definition clean, then emits changed with
    // structural set so that views rebuild fully.
    m_undo.clear();
    m_definition = definition;
    m_undo.setClean();
    Q_EMIT changed(true);
}

void DesignDocument::change(
    const QString& text, const std::function<void(ReportDefinition&)>& edit, const QString& mergeKey)
{
    ReportDefinition after = m_definition;
    edit(after);
    // An edit that leaves the definition equal pushes nothing and emits nothing.
    if (after == m_definition)
        return;
    m_undo.push(new SnapshotCommand(*this, text, m_definition, std::move(after), mergeKey));
}

void DesignDocument::set(const ReportDefinition& definition)
{
    const bool structural = !sameStructure(m_definition, definition);
    std::size_t touched = 0;
    // Counts the leading pages that are equal. If pages 0 and 1 match and page 2 differs,
    // pageTouched(2) is emitted; if only trailing pages were removed, no page is touched.
    while (touched < m_definition.pages.size() && touched < definition.pages.size()
        && m_definition.pages[touched] == definition.pages[touched])
        ++touched;
    m_definition = definition;
    Q_EMIT changed(structural);
    if (touched < definition.pages.size())
        Q_EMIT pageTouched(int(touched));
}

const ReportPage* DesignDocument::page(int index) const
{
    // An index out of range gives null, and band and object pass that null on.
    return index >= 0 && index < int(m_definition.pages.size()) ? &m_definition.pages[std::size_t(index)]
                                                                : nullptr;
}

const Band* DesignDocument::band(ObjectRef ref) const
{
    const ReportPage* p = page(ref.page);
    if (!p)
        return nullptr;
    const auto& bands = p->bands;
    return ref.band >= 0 && ref.band < int(bands.size()) ? &bands[ref.band] : nullptr;
}

const ReportObject* DesignDocument::object(ObjectRef ref) const
{
    const Band* b = band(ref);
    if (!b || ref.object < 0 || ref.object >= int(b->objects.size()))
        return nullptr;
    return &b->objects[ref.object];
}

QString freeName(const ReportDefinition& definition, const QString& prefix)
{
    ReportDefinition copy = definition;
    // Tries prefix1, prefix2 and so on, and returns the first name findObject does not find. If
    // prefix1 and prefix2 are taken, it returns prefix3.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!findObject(copy, name).found())
            return name;
    }
}

bool DesignDocument::nameTaken(const QString& name, ObjectRef self) const
{
    // Names are compared without regard to case across pages, bands, objects and data pages. self
    // is skipped by matching its reference, with -1 for the levels below it, but data pages are
    // never skipped.
    auto same = [&](const QString& other) { return other.compare(name, Qt::CaseInsensitive) == 0; };
    const auto& pages = m_definition.pages;
    for (int p = 0; p < int(pages.size()); ++p) {
        if (same(pages[p].name) && self != ObjectRef { p, -1, -1 })
            return true;
        for (int b = 0; b < int(pages[p].bands.size()); ++b) {
            const Band& band = pages[p].bands[b];
            if (same(band.name) && self != ObjectRef { p, b, -1 })
                return true;
            for (int o = 0; o < int(band.objects.size()); ++o)
                if (same(band.objects[o].name) && self != ObjectRef { p, b, o })
                    return true;
        }
    }
    for (const DataPage& page : m_definition.dataPages)
        if (same(page.name))
            return true;
    return false;
}

} // namespace quelvar::report
