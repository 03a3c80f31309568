// Resolution of stored pages into primitives: the only place where band instances become texts.
#include "prepared_report.h"

#include "barcode.h"
#include "compiled_report.h"
#include "page_codec.h"
#include "page_store.h"
#include "rich_text.h"

namespace quelvar::report {

namespace {

    // Window-text is black on paper, whatever the screen's theme says.
    QRgb paperColor(const Color& c) { return c.kind == Color::Kind::Rgb ? c.rgb : 0xFF000000; }

    // Records a line from `from` to `to` as the corners of the box, as PageItem expects for lines;
    // the colour goes through paperColor, so a colour that is not RGB draws black.
    void addLine(
        PreparedPage& page, QPointF from, QPointF to, double width, const Color& color, LineStyle style)
    {
        PageItem item;
        item.kind = PageItem::Kind::Line;
        item.box = QRectF(from, to);
        item.color = paperColor(color);
        item.lineWidth = width;
        item.lineStyle = style;
        page.items.push_back(std::move(item));
    }

    void addFrame(PreparedPage& page, const Frame& f, const QRectF& box)
    {
        // A frame with no side set or no colour draws nothing; each set side becomes its own line
        // between two corners of the box.
        if (f.any() && !f.color.isNone()) {
            if (f.top)
                addLine(page, box.topLeft(), box.topRight(), f.width, f.color, f.style);
            if (f.bottom)
                addLine(page, box.bottomLeft(), box.bottomRight(), f.width, f.color, f.style);
            if (f.left)
                addLine(page, box.topLeft(), box.bottomLeft(), f.width, f.color, f.style);
            if (f.right)
                addLine(page, box.topRight(), box.bottomRight(), f.width, f.color, f.style);
        }
    }

    // Turns one compiled object into primitives at the band's origin: x comes from the compiled
    // left, y and size from the object. Items are appended in drawing order, fill first, then
    // content, then the frame on top.
    void addObject(PreparedPage& page, const CompiledReport& r, const CompiledObject& c, QPointF bandOrigin,
        const EvalContext& context)
    {
        const ReportObject& o = *c.object;
        const QRectF box(bandOrigin.x() + c.left, bandOrigin.y() + o.top, o.width, o.height);
        // A line object runs from its box's top-left to bottom-right, so a horizontal line is a
        // box of zero height.
        if (c.mode == CompiledObject::Mode::Line) {
            if (!o.lineColor.isNone())
                addLine(page, box.topLeft(), box.bottomRight(), o.lineWidth, o.lineColor, o.lineStyle);
            return;
        }
        if (!o.fill.isNone()) {
            PageItem fill;
            fill.kind = PageItem::Kind::Fill;
            fill.box = box;
            fill.color = paperColor(o.fill);
            page.items.push_back(std::move(fill));
        }
        if (o.kind == ObjectKind::Barcode) {
            std::optional<double> number;
            // The numeric value objectText reports is not kept for barcodes.
            addBarcode(page.items, o, box, objectText(r, c, context, number));
            addFrame(page, o.frame, box);
            return;
        }
        if (o.kind == ObjectKind::RichText) {
            addRichText(page.items, r, c, box, context);
            addFrame(page, o.frame, box);
            return;
        }
        PageItem text;
        text.box = box;
        text.text = objectText(r, c, context, text.number);
        text.font = o.font;
        text.color = paperColor(o.font.color);
        text.hAlign = o.hAlign;
        text.vAlign = o.vAlign;
        text.wordWrap = o.wordWrap;
        text.clipped = o.clipped;
        text.gapX = o.gapX;
        text.gapY = o.gapY;
        // An empty text adds no item, yet its frame is still drawn.
        if (!text.text.isEmpty())
            page.items.push_back(std::move(text));
        addFrame(page, o.frame, box);
    }

} // namespace

PreparedReport::PreparedReport() = default;
PreparedReport::~PreparedReport() = default;
PreparedReport::PreparedReport(PreparedReport&&) noexcept = default;
PreparedReport& PreparedReport::operator=(PreparedReport&&) noexcept = default;

// Only the resolved pages are set; pageCount, pageSize and page then read through them and never
// touch a store or compiled report.
PreparedReport PreparedReport::fromResolved(std::shared_ptr<const ResolvedPages> pages)
{
    PreparedReport report;
    report.m_resolved = std::move(pages);
    return report;
}

int PreparedReport::pageCount() const
{
    if (m_resolved)
        return m_resolved->count();
    // Without resolved pages or a store the report has no pages.
    return m_store ? m_store->count() : 0;
}

QSizeF PreparedReport::pageSize(int index) const
{
    // Out-of-range indexes give an empty size, which page() returns as an empty page.
    if (index < 0 || index >= pageCount())
        return {};
    if (m_resolved)
        return m_resolved->size(index);
    const CompiledPage& p = m_report->pages[std::size_t(m_pageKinds[std::size_t(index)])];
    return { p.width, p.height };
}

PreparedPage PreparedReport::page(int index) const
{
    if (m_resolved) {
        if (index < 0 || index >= pageCount())
            return {};
        return m_resolved->page(index);
    }
    PreparedPage page;
    page.size = pageSize(index);
    if (page.size.isEmpty())
        return page;
    const CompiledReport& r = *m_report;
    const QByteArray bytes = m_store->page(index);
    // A stored page is a varint page kind, a varint band count, then per band a varint band index
    // and a y position followed by that band's data; a decode failure ends the page with the items
    // built so far.
    codec::Reader in(bytes);
    const quint64 kind = in.varint();
    quint64 count = in.varint();
    if (!in.ok() || kind >= r.pages.size())
        return page;
    const CompiledPage& p = r.pages[std::size_t(kind)];

    // The current row of each data source; the context keeps a pointer into this vector, so the
    // rows written below change what each band's expressions read, and -1 means no row.
    std::vector<qsizetype> rows(r.sources.size(), -1);
    std::vector<Value> totals;
    EvalContext context = evalContext(r, rows.data());
    // Expressions count pages from 1, and the total is the pages prepared so far.
    context.page = index + 1;
    context.totalPages = pageCount();
    while (count-- > 0 && in.ok()) {
        const quint64 band = in.varint();
        const double y = in.floating();
        if (!in.ok())
            break;
        // Band indexes past the band list name a cross-table by their excess: with 10 bands, index
        // 12 is cross-table 2.
        if (band >= r.bands.size()) {
            // A part of a cross-tab: its rows and its column block.
            const quint64 table = band - r.bands.size();
            const quint64 first = in.varint(), rowCount = in.varint(), block = in.varint();
            if (!in.ok() || table >= r.crossTabs.size())
                break;
            const CrossTable& t = r.crossTabs[std::size_t(table)];
            addCrossTabPart(page, r, t, QPointF(p.left + t.left, y), int(first), int(rowCount), int(block));
            continue;
        }
        const CompiledBand& b = r.bands[std::size_t(band)];
        for (const int s : b.usedSources)
            rows[std::size_t(s)] = qsizetype(in.varint()) - 1;
        totals.clear();
        for (std::size_t a = 0; a < b.aggregates.size(); ++a)
            totals.push_back(in.value());
        if (!in.ok())
            break;
        // Set after the values are read, since push_back may move the vector's storage.
        context.aggregates = totals.data();
        const QPointF origin(p.left + b.band->left, y);
        const std::size_t first = page.items.size();
        for (const CompiledObject& c : b.objects)
            addObject(page, r, c, origin, context);
        // Only the items this band added, from `first` on, get its band kind; the preview's
        // outline looks for group headers by it.
        for (std::size_t i = first; i < page.items.size(); ++i)
            page.items[i].band = b.band->kind;
    }
    return page;
}

std::size_t PreparedReport::memoryBytes() const
{
    // The page-kind vector is counted by capacity, the memory it holds, not by its size.
    return (m_store ? m_store->memoryBytes() : 0) + m_pageKinds.capacity() * sizeof(int);
}

std::size_t PreparedReport::fileBytes() const { return m_store ? m_store->fileBytes() : 0; }

} // namespace quelvar::report
