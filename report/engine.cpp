// Pagination. No band of a listing grows, so a page is a matter of adding band heights; each page
// is stored as its band instances and resolved into primitives only when an output asks for it.
#include "engine.h"

#include "barcode.h"
#include "compiled_report.h"
#include "dataset.h"
#include "error.h"
#include "page_codec.h"
#include "page_store.h"

#include <QtNumeric>
#include <algorithm>
#include <cmath>

namespace quelvar::report {

namespace {

    // Slack for floating-point rounding, so a band that exactly fills the remaining space is not
    // pushed to the next page.
    constexpr double kTolerance = 1e-6;
    // The progress callback runs once per this many rows, not on every row.
    constexpr qint64 kProgressEvery = 4096;

    struct Accumulator {
        Value sum = Value::number(0, 0);
        qint64 count = 0;
        Value min;
        Value max;
    };

    // Nulls are neither counted nor compared. Non-numeric values are counted and take part in min
    // and max, but never in the sum.
    void accumulate(Accumulator& a, const Value& v)
    {
        if (v.isNull())
            return;
        ++a.count;
        if (v.isNumeric()) {
            qint64 total;
            // Same-scale numbers are added directly on their scaled integers. 1.25 and 2.50 at
            // scale 2 give 125 + 250 = 375. Other types, different scales or an overflow go
            // through the general add.
            if (a.sum.type == Value::Type::Number && v.type == Value::Type::Number && a.sum.scale == v.scale
                && !qAddOverflow(a.sum.scaled, v.scaled, &total))
                a.sum.scaled = total;
            else
                a.sum = add(a.sum, v);
        }
        // An uncomparable pair counts as equal, so the value already held stays.
        if (a.min.isNull() || compare(v, a.min).value_or(0) < 0)
            a.min = v;
        if (a.max.isNull() || compare(v, a.max).value_or(0) > 0)
            a.max = v;
    }

} // namespace

// Lays out a compiled report page by page, writing band instances into the prepared report's
// store. All of its progress is kept in members, so a run can stop at a page goal and a later run
// continues from the same page, chain and row.
class Paginator {
public:
    Paginator(std::shared_ptr<CompiledReport> report, const PrepareOptions& options, PreparedReport& out)
        : m_r(*report)
        , m_progress(options.progress)
    {
        out.m_report = std::move(report);
        out.m_store = std::make_unique<PageStore>(options.memoryBudget);
        // A source with no rows keeps -1, which record stores as 0. Every other source starts at
        // row 0 so that titles and headers can read it.
        m_rows.assign(m_r.sources.size(), -1);
        for (std::size_t s = 0; s < m_r.sources.size(); ++s) {
            if (m_r.sources[s].dataset->rowCount() > 0)
                m_rows[s] = 0;
        }
        m_accumulators.resize(m_r.program.aggregates().size());
        // The context reads through m_rows.data(), so writing a source's row later changes which
        // row every expression sees. m_rows must never be resized afterwards.
        m_context = evalContext(m_r, m_rows.data());
        for (const CompiledPage& p : m_r.pages) {
            for (const Chain& c : p.chains)
                m_total += rowsOf(c.data);
        }
    }

    enum class Outcome { Paused, Finished, Cancelled };

    // Goes on from where the last call stopped until `out` holds `pageGoal` pages, checked between
    // rows, or the report ends. When cancelled, the pages begun are finished.
    Outcome run(PreparedReport& out, int pageGoal)
    {
        // After a failure, every later run throws the same message without touching the half-built
        // state.
        if (!m_failure.isEmpty())
            throw Error(m_failure);
        m_out = &out;
        try {
            return proceed(pageGoal);
        } catch (const Error& e) {
            // The interrupted row cannot be taken up again: every later attempt fails alike.
            m_failure = e.message();
            throw;
        } catch (const std::bad_alloc&) {
            // The page number given is the one being built, one past those already stored.
            m_failure = outOfMemoryMessage(
                QStringLiteral("preparar el reporte: se detuvo en la página %1").arg(out.pageCount() + 1));
            throw Error(m_failure);
        }
    }

    // Continues the report's preparation; a report whose preparation ended keeps no paginator.
    static bool resume(PreparedReport& report, int pages)
    {
        if (!report.m_pending)
            return true;
        // The goal is an absolute page count. With 3 pages stored and pages = 5 the goal is 8, and
        // pages <= 0 runs to the end.
        const int goal = pages > 0 ? report.pageCount() + pages : INT_MAX;
        if (report.m_pending->run(report, goal) == Outcome::Paused)
            return false;
        // A finished or a cancelled run both drop the paginator, so only a paused report can be
        // continued.
        report.m_pending.reset();
        return true;
    }

    static void keep(PreparedReport& report, std::shared_ptr<Paginator> paginator)
    {
        report.m_pending = std::move(paginator);
    }

private:
    Outcome proceed(int pageGoal)
    {
        for (; m_pageIndex < m_r.pages.size(); ++m_pageIndex) {
            const CompiledPage& page = m_r.pages[m_pageIndex];
            // A page resumed after a pause has already placed its title and page header, so they
            // are not placed again.
            if (!m_pageBegun) {
                beginPage(int(m_pageIndex), false);
                if (page.title >= 0)
                    place(page.title);
                if (page.pageHeader >= 0)
                    place(page.pageHeader);
                m_pageBegun = true;
                m_chain = 0;
                m_row = 0;
            }
            // Leaving early keeps m_chain and m_row, so the next run re-enters this chain at the
            // same row. Moving to the next chain resets the row.
            for (; m_chain < page.chains.size(); ++m_chain, m_row = 0) {
                const Outcome outcome = printChain(page.chains[m_chain], pageGoal);
                if (outcome == Outcome::Cancelled)
                    endPage();
                if (outcome != Outcome::Finished)
                    return outcome;
            }
            if (page.summary >= 0)
                place(page.summary);
            endPage();
            m_pageBegun = false;
        }
        return Outcome::Finished;
    }

    // A band bound to a source takes that dataset's row count. A band with no dataset name uses
    // its own rowCount. A named dataset that no source matched gives 0 rows.
    qint64 rowsOf(int dataBand) const
    {
        const CompiledBand& b = m_r.bands[std::size_t(dataBand)];
        if (b.source >= 0)
            return m_r.sources[std::size_t(b.source)].dataset->rowCount();
        return b.band->dataset.isEmpty() ? b.band->rowCount : 0;
    }

    // Returns false only when the callback asks to stop.
    bool tick()
    {
        ++m_done;
        if (m_done % kProgressEvery != 0 || !m_progress)
            return true;
        return m_progress(m_done, m_total);
    }

    Outcome printChain(const Chain& chain, int pageGoal)
    {
        const CompiledBand& data = m_r.bands[std::size_t(chain.data)];
        const qint64 rows = rowsOf(chain.data);
        const std::size_t levels = chain.headers.size();
        // Row 0 means a fresh chain. On a resumed run, the open headers and the previous row's
        // group values are kept.
        if (m_row == 0) {
            m_openHeaders.clear();
            m_previous.assign(levels, Value());
        }
        std::vector<Value> current(levels);
        for (; m_row < rows; ++m_row) {
            const qint64 row = m_row;
            // The pause is checked before the row is touched, so the next run handles this row
            // from the start.
            if (m_out->m_store->count() >= pageGoal)
                return Outcome::Paused;
            if (!tick())
                return Outcome::Cancelled;
            // The source points at this row before the group conditions are evaluated, so they
            // read its values.
            if (data.source >= 0)
                m_rows[std::size_t(data.source)] = row;
            for (std::size_t k = 0; k < levels; ++k) {
                const int condition = chain.conditions[k];
                current[k] = condition >= 0 ? m_r.program.evaluate(condition, m_context) : Value();
            }
            std::size_t changed = 0;
            // changed is the outermost level whose value differs, and levels means nothing
            // changed. Row 0 keeps 0, so every header opens. With (ES, Madrid) followed by (ES,
            // Sevilla), changed is 1: the city footer closes and the city header reopens, while
            // the country header stays open.
            if (row > 0) {
                changed = levels;
                for (std::size_t k = 0; k < levels; ++k) {
                    const bool same = (current[k].isNull() && m_previous[k].isNull())
                        || compare(current[k], m_previous[k]) == std::optional<int>(0);
                    if (!same) {
                        changed = k;
                        break;
                    }
                }
                if (changed < levels) {
                    // Footers are placed while the source points at the previous row, so their
                    // fields show the closing group's last row. The current row is restored
                    // afterwards.
                    if (data.source >= 0)
                        m_rows[std::size_t(data.source)] = row - 1;
                    closeGroups(chain, changed);
                    if (data.source >= 0)
                        m_rows[std::size_t(data.source)] = row;
                }
            }
            for (std::size_t k = changed; k < levels; ++k) {
                place(chain.headers[k]);
                m_openHeaders.push_back(chain.headers[k]);
            }
            place(chain.data, true);
            std::swap(m_previous, current);
        }
        // After the last row every group closes, and the source still points at that row.
        if (rows > 0)
            closeGroups(chain, 0);
        return Outcome::Finished;
    }

    // Footers from the innermost group out to level `from`, each with its group's totals.
    void closeGroups(const Chain& chain, std::size_t from)
    {
        // This runs k from the innermost level down to `from`, inclusive, without going below
        // zero. A header is popped even when its level has no footer, so m_openHeaders always
        // matches the open levels.
        for (std::size_t k = chain.headers.size(); k-- > from;) {
            m_openHeaders.pop_back();
            const int footer = chain.footers[k];
            if (footer < 0)
                continue;
            place(footer);
            // Totals are cleared only after the footer has printed them, so the next group starts
            // from zero.
            reset(footer);
        }
    }

    void reset(int band)
    {
        for (const int a : m_r.bands[std::size_t(band)].aggregates)
            m_accumulators[std::size_t(a)] = Accumulator();
    }

    Value aggregateValue(int index) const
    {
        const Aggregate& a = m_r.program.aggregates()[std::size_t(index)];
        const Accumulator& acc = m_accumulators[std::size_t(index)];
        switch (a.function) {
        case Aggregate::Function::Sum:
            return acc.sum;
        case Aggregate::Function::Count:
            return Value::number(acc.count, 0);
        case Aggregate::Function::Avg:
            // An average over no values is null rather than a division by zero.
            return acc.count > 0 ? divide(acc.sum, Value::number(acc.count, 0)) : Value();
        case Aggregate::Function::Min:
            return acc.min;
        case Aggregate::Function::Max:
            return acc.max;
        }
        return {};
    }

    void addRow(int dataBand)
    {
        for (const int index : m_r.rowAggregates[std::size_t(dataBand)]) {
            const Aggregate& a = m_r.program.aggregates()[std::size_t(index)];
            Accumulator& acc = m_accumulators[std::size_t(index)];
            // An aggregate with no argument counts every row, nulls included.
            if (a.argument < 0)
                ++acc.count;
            else
                accumulate(acc, m_r.program.evaluate(a.argument, m_context));
        }
    }

    // printHeader is false for the first sheet of a compiled page, whose header proceed places. On
    // continuation sheets it repeats the page header and every open group header marked to
    // reprint.
    void beginPage(int compiledPage, bool printHeader)
    {
        const CompiledPage& p = m_r.pages[std::size_t(compiledPage)];
        m_page = &p;
        m_compiledPage = compiledPage;
        m_body.clear();
        m_instances = 0;
        m_y = p.top;
        // The usable bottom is the page height less the bottom margin and the page footer. Height
        // 297, bottom 10 and a 15 mm footer give 272.
        m_limit = p.height - p.bottom;
        if (p.pageFooter >= 0)
            m_limit -= m_r.bands[std::size_t(p.pageFooter)].height;
        // The first band on a sheet never breaks the page, so a band taller than the space still
        // lands somewhere instead of looping.
        m_hasContent = false;
        if (printHeader && p.pageHeader >= 0)
            record(p.pageHeader, m_y, true);
        if (printHeader) {
            for (const int h : m_openHeaders) {
                if (m_r.bands[std::size_t(h)].band->reprintOnNewPage)
                    record(h, m_y, true);
            }
        }
    }

    void endPage()
    {
        if (m_page->pageFooter >= 0) {
            const double height = m_r.bands[std::size_t(m_page->pageFooter)].height;
            // The page footer sits at a fixed place above the bottom margin, whatever m_y is, and
            // does not advance it.
            record(m_page->pageFooter, m_page->height - m_page->bottom - height, false);
            reset(m_page->pageFooter);
        }
        QByteArray page;
        page.reserve(m_body.size() + 8);
        // A stored page is its compiled page index and its instance count as varints, followed by
        // the encoded instances.
        codec::putVarint(page, quint64(m_compiledPage));
        codec::putVarint(page, quint64(m_instances));
        page.append(m_body);
        m_out->m_store->append(page);
        // Kept parallel to the store: one compiled page index per stored page.
        m_out->m_pageKinds.push_back(m_compiledPage);
    }

    void place(int band, bool dataRow = false)
    {
        const CompiledBand& b = m_r.bands[std::size_t(band)];
        // A break happens when the band asks for a new page or would cross the limit, but only on
        // a sheet that already has content.
        if (m_hasContent && (b.band->startNewPage || m_y + b.height > m_limit + kTolerance)) {
            endPage();
            beginPage(m_compiledPage, true);
        }
        // The row counts for the page it lands on.
        if (dataRow)
            addRow(band);
        const double top = m_y;
        record(band, m_y, true);
        m_hasContent = true;
        if (!b.crossTabs.empty())
            placeCrossTabs(b, top);
    }

    // The band's cross-tabs, one below the other: rows go on below the page header of the next
    // pages with their column titles, and the column blocks that do not fit the width follow, each
    // from a new page. The bands after this one continue below the last part.
    void placeCrossTabs(const CompiledBand& b, double bandTop)
    {
        bool samePage = true;
        double end = bandTop; // where the last part ended
        double designBottom = 0; // of the last cross-tab within the band
        for (const int x : b.crossTabs) {
            const CrossTable& t = m_r.crossTabs[std::size_t(x)];
            const int rows = t.rowCount();
            if (rows == 0 || t.columnCount() == 0)
                continue;
            // The first cross-tab keeps its design offset in the band. After a page break, the
            // next one keeps its design gap from the previous one: a previous bottom at 40 and a
            // top at 45 put it 5 below where the last part ended.
            double y = samePage ? bandTop + t.top : end + std::max(0.0, t.top - designBottom);
            bool fresh = false;
            const auto nextPage = [&] {
                endPage();
                beginPage(m_compiledPage, true);
                y = m_y;
                fresh = true;
                samePage = false;
            };
            for (std::size_t block = 0; block < t.blocks.size(); ++block) {
                if (block > 0)
                    nextPage();
                for (int row = 0; row < rows;) {
                    // These are the rows that fit under the column titles. With a limit of 272, y
                    // at 200, a 8 mm header and 6 mm lines, floor(64 / 6) = 10.
                    int fit = int(std::floor((m_limit - y - t.headerHeight() + kTolerance) / t.lineHeight()));
                    // On a fresh sheet at least one row is written even if it does not fit, so the
                    // loop always advances.
                    if (fit < 1 && !fresh) {
                        nextPage();
                        continue;
                    }
                    fit = std::clamp(fit, 1, rows - row);
                    // Cross-tab ids are offset by the band count so they share the stream with
                    // band ids without clashing. Each instance stores its y, first row, row count
                    // and column block.
                    codec::putVarint(m_body, quint64(m_r.bands.size()) + quint64(x));
                    codec::putFloat(m_body, float(y));
                    codec::putVarint(m_body, quint64(row));
                    codec::putVarint(m_body, quint64(fit));
                    codec::putVarint(m_body, quint64(block));
                    ++m_instances;
                    row += fit;
                    y += t.headerHeight() + fit * t.lineHeight();
                    fresh = false;
                    // The remaining rows continue on the next sheet, below its repeated headers.
                    if (row < rows)
                        nextPage();
                }
            }
            end = y;
            designBottom = t.top + t.object->height;
        }
        const double below = std::max(0.0, b.height - designBottom);
        // On the same page, bands continue below whichever is lower, the band or the last
        // cross-tab, plus the space the design leaves under it. A band of 50 with a cross-tab
        // ending at 40 adds 10.
        m_y = samePage ? std::max(m_y, end + below) : end + below;
        m_hasContent = true;
    }

    void record(int band, double y, bool advance)
    {
        const CompiledBand& b = m_r.bands[std::size_t(band)];
        codec::putVarint(m_body, quint64(band));
        codec::putFloat(m_body, float(y));
        for (const int s : b.usedSources)
            codec::putVarint(m_body, quint64(m_rows[std::size_t(s)] + 1));
        for (const int a : b.aggregates)
            codec::putValue(m_body, aggregateValue(a));
        ++m_instances;
        if (advance)
            m_y += b.height;
    }

    CompiledReport& m_r; // owned by the prepared report, which outlives its paginator
    Progress m_progress;
    PreparedReport* m_out = nullptr; // the report of the current run, which may have moved since the last
    QString m_failure;
    EvalContext m_context;
    // The current row of each source, or -1 for none. The context reads these values through a
    // pointer.
    std::vector<qsizetype> m_rows;
    std::vector<Accumulator> m_accumulators;
    std::vector<int> m_openHeaders;
    const CompiledPage* m_page = nullptr;
    int m_compiledPage = 0;
    QByteArray m_body;
    qint64 m_instances = 0;
    double m_y = 0;
    double m_limit = 0;
    bool m_hasContent = false;
    qint64 m_done = 0;
    qint64 m_total = 0;
    // Where the next run takes up.
    std::size_t m_pageIndex = 0;
    bool m_pageBegun = false;
    std::size_t m_chain = 0;
    qint64 m_row = 0;
    std::vector<Value> m_previous; // the group values of the row before m_row
};

QString PrepareResult::message() const
{
    // An empty message means no expression was rejected.
    if (problems.isEmpty())
        return {};
    return QStringLiteral("El informe tiene expresiones que no se pueden usar; esos textos se imprimen tal "
                          "como están:\n%1")
        .arg(problems.join(u'\n'));
}

PrepareResult prepareReport(const ReportDefinition& definition, const std::vector<NamedDataset>& datasets,
    const PrepareOptions& options)
{
    auto report = std::make_shared<CompiledReport>();
    report->definition = definition;
    for (const NamedDataset& d : datasets) {
        // Datasets given as null are left out, so their names match no source.
        if (d.dataset)
            report->sources.push_back({ d.name, d.dataset });
    }
    report->locale = options.locale;
    // The start time is taken once, so every page shows the same date and time.
    const QDateTime start = options.start.isValid() ? options.start : QDateTime::currentDateTime();
    report->date = start.date();
    report->time = start.time();
    compileReport(*report);
    checkBarcodes(*report);

    PrepareResult result;
    // The problems are copied before the compiled report is moved into the paginator.
    result.problems = report->problems;
    auto paginator = std::make_shared<Paginator>(std::move(report), options, result.report);
    const Paginator::Outcome outcome
        = paginator->run(result.report, options.firstPages > 0 ? options.firstPages : INT_MAX);
    result.cancelled = outcome == Paginator::Outcome::Cancelled;
    if (outcome == Paginator::Outcome::Paused)
        Paginator::keep(result.report, std::move(paginator));
    return result;
}

bool continuePreparation(PreparedReport& report, int pages) { return Paginator::resume(report, pages); }

} // namespace quelvar::report
