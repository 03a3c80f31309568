// The prepared report: pages of positioned primitives, kept compactly and resolved on demand.
#pragma once

#include "model.h"

#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>
#include <vector>

namespace quelvar::report {

struct CompiledReport;
class PageStore;
class Paginator;

/// One primitive of a prepared page, in report units from the paper's top-left corner.
struct PageItem {
    enum class Kind { Text, Line, Fill };
    Kind kind = Kind::Text;
    BandKind band = BandKind::MasterData; ///< the kind of band that printed it
    QRectF box; ///< Text and Fill: the area; Line: from box.topLeft() to box.bottomRight()
    QRgb color = 0xFF000000; ///< text, line or fill colour
    // Text.
    QString text;
    Font font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool clipped = true; ///< nothing is drawn outside `box`
    double gapX = 0;
    double gapY = 0;
    std::optional<double> number; ///< the amount, when the text is nothing but one numeric value
    // Line.
    double lineWidth = 1;
    LineStyle lineStyle = LineStyle::Solid;
};

/// A page as every output sees it.
struct PreparedPage {
    QSizeF size; ///< report units
    std::vector<PageItem> items; ///< in drawing order
};

/// Pages that are already resolved, such as those of a saved report read back from its file.
class ResolvedPages {
public:
    virtual ~ResolvedPages() = default;
    virtual int count() const = 0;
    virtual QSizeF size(int index) const = 0;
    virtual PreparedPage page(int index) const = 0;
};

/// Prepared pages. Each page is stored as the band instances printed on it and resolved into
/// primitives by `page()`, the one function through which the preview, printing, PDF and every
/// export read a page. Resolution reads the data sets the report was prepared from: they must
/// stay open and unchanged while the prepared report is in use.
class PreparedReport {
public:
    PreparedReport();
    ~PreparedReport();
    PreparedReport(PreparedReport&&) noexcept;
    PreparedReport& operator=(PreparedReport&&) noexcept;

    /// A report over pages resolved elsewhere; it needs no data set.
    static PreparedReport fromResolved(std::shared_ptr<const ResolvedPages> pages);

    /// The pages prepared so far: all of them once finished() is true.
    int pageCount() const;
    /// False while preparation has pages left to do (see continuePreparation); [TotalPages] then
    /// counts the pages prepared so far.
    bool finished() const { return !m_pending; }
    /// The size of page `index` (counted from 0) in report units.
    QSizeF pageSize(int index) const;
    /// Page `index` (counted from 0) resolved into primitives; an empty page when out of range.
    PreparedPage page(int index) const;

    /// Bytes held in memory for the pages, and bytes spilled to the temporary file.
    std::size_t memoryBytes() const;
    std::size_t fileBytes() const;

private:
    friend class Paginator;
    std::shared_ptr<const CompiledReport> m_report;
    std::unique_ptr<PageStore> m_store;
    std::vector<int> m_pageKinds; // the compiled page each page comes from
    std::shared_ptr<const ResolvedPages> m_resolved; // instead of the three above
    std::shared_ptr<Paginator> m_pending; // where preparation goes on, until it is finished
};

} // namespace quelvar::report
