/*
 * Writes an Excel workbook in two passes: SheetLayout::measure first finds the column widths and
 * styles, and then Workbook takes each page's rows in order. Workbook wraps a constant-memory
 * libxlsxwriter workbook on the target's temporary path and creates one format per style. Rows
 * must arrive top to bottom, because constant-memory mode writes each row out as it goes. A full
 * sheet starts the next one, and page starts become horizontal page breaks. The numeric locale is
 * C for the whole writing, and the target is committed only after the workbook has closed.
 */
#include "xlsx_format.h"

#include "prepared_report.h"
#include "sheet_layout.h"
#include "target_file.h"

#include <QFile>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <memory>
#include <xlsxwriter.h>

namespace quelvar::report {

namespace {

    // The most text a cell holds in Excel.
    constexpr qsizetype kCellTextLimit = 32767;

    // libxlsxwriter prints its numbers with printf, which follows the locale: under es_CO a cell
    // would hold 1234567,89 and a row height 22,5, and Excel would call the file damaged. The C
    // locale for numbers, on this thread only, while it works.
    class NumbersInCLocale {
    public:
        // Copies the thread's current locale with its numeric category set to C and installs it
        // for this thread only; the destructor puts the previous locale back and frees the copy.
        NumbersInCLocale()
            : m_locale(newlocale(LC_NUMERIC_MASK, "C", duplocale(uselocale(nullptr))))
            , m_previous(uselocale(m_locale))
        {
        }
        ~NumbersInCLocale()
        {
            uselocale(m_previous);
            freelocale(m_locale);
        }
        NumbersInCLocale(const NumbersInCLocale&) = delete;
        NumbersInCLocale& operator=(const NumbersInCLocale&) = delete;

    private:
        locale_t m_locale;
        locale_t m_previous;
    };

    // Frees a workbook that was never closed, as on cancel; close() releases ownership because
    // workbook_close frees the workbook itself.
    struct WorkbookFree {
        void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
    };

    class Workbook {
    public:
        Workbook(TargetFile& target, const ExportJob& job, const SheetLayout& layout, bool pageBreaks);
        void write(const SheetRow& row, bool asText);
        void close();

    private:
        void startSheet();
        void endSheet();
        void check(lxw_error error) const;

        TargetFile& m_target;
        const ExportJob& m_job;
        const SheetLayout& m_layout;
        const bool m_pageBreaks;
        std::unique_ptr<lxw_workbook, WorkbookFree> m_book;
        // The title's UTF-8 bytes are a member so they stay alive as long as the workbook whose
        // document properties point into them.
        QByteArray m_title;
        std::vector<lxw_format*> m_formats; // by style
        lxw_worksheet* m_sheet = nullptr;
        int m_sheets = 0;
        lxw_row_t m_row = 0;
        std::vector<lxw_row_t> m_breaks; // zero-terminated for libxlsxwriter
    };

    // Colours lose their alpha byte, since libxlsxwriter takes 0xRRGGBB, and a number format is
    // set only for numbers, whose decimals are 0 or more.
    lxw_format* makeFormat(lxw_workbook* book, const SheetStyle& s)
    {
        lxw_format* f = workbook_add_format(book);
        format_set_font_name(f, s.font.family.toUtf8().constData());
        format_set_font_size(f, pointSize(s.font));
        if (s.font.bold)
            format_set_bold(f);
        if (s.font.italic)
            format_set_italic(f);
        if (s.font.underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (s.font.strikeOut)
            format_set_font_strikeout(f);
        format_set_font_color(f, s.color & 0xFFFFFF);
        switch (s.hAlign) {
        case HAlign::Left:
            format_set_align(f, LXW_ALIGN_LEFT);
            break;
        // Merged cells are not available in constant-memory mode; centring across the cells a
        // text covers, left empty, looks the same.
        case HAlign::Center:
            format_set_align(f, LXW_ALIGN_CENTER_ACROSS);
            break;
        case HAlign::Right:
            format_set_align(f, LXW_ALIGN_RIGHT);
            break;
        case HAlign::Justify:
            format_set_align(f, LXW_ALIGN_JUSTIFY);
            break;
        }
        switch (s.vAlign) {
        case VAlign::Top:
            format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
            break;
        case VAlign::Center:
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            break;
        case VAlign::Bottom:
            format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM);
            break;
        }
        if (s.wordWrap)
            format_set_text_wrap(f);
        if (s.background) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, *s.background & 0xFFFFFF);
        }
        if (s.decimals >= 0)
            format_set_num_format(f, excelNumberFormat(s).toUtf8().constData());
        return f;
    }

    // Excel's paper codes of the sizes a report page usually has, either way round.
    uint8_t paperCode(QSizeF size)
    {
        // Compares the short and the long side in millimetres within 1 mm, so landscape pages
        // match too: Letter gives 1, Legal 5 and A4 9; any other size gives 0, and the sheet keeps
        // its default paper.
        const double a = std::min(size.width(), size.height()) / kUnitsPerMm;
        const double b = std::max(size.width(), size.height()) / kUnitsPerMm;
        const auto is = [&](double w, double h) { return std::abs(a - w) < 1 && std::abs(b - h) < 1; };
        if (is(215.9, 279.4))
            return 1;
        if (is(215.9, 355.6))
            return 5;
        if (is(210, 297))
            return 9;
        return 0;
    }

    Workbook::Workbook(TargetFile& target, const ExportJob& job, const SheetLayout& layout, bool pageBreaks)
        : m_target(target)
        , m_job(job)
        , m_layout(layout)
        , m_pageBreaks(pageBreaks)
        , m_title(job.title.toUtf8())
    {
        // In constant-memory mode a row cannot be revisited once a later one is written, so rows
        // and their cells must come in order.
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE;
        const QByteArray path = QFile::encodeName(target.temporaryPath());
        m_book.reset(workbook_new_opt(path.constData(), &options));
        if (!m_book)
            target.fail(QStringLiteral("no se pudo empezar el libro"));
        lxw_doc_properties properties {};
        properties.title = m_title.data();
        check(workbook_set_properties(m_book.get(), &properties));
        // There is one format per style, in the layout's order, so a cell's style index picks its
        // format in m_formats.
        for (const SheetStyle& s : layout.styles())
            m_formats.push_back(makeFormat(m_book.get(), s));
        startSheet();
    }

    void Workbook::startSheet()
    {
        // Closing the previous sheet first hands its page breaks to that sheet before the list is
        // cleared.
        endSheet();
        const QByteArray name = sheetName(m_job.title, ++m_sheets).toUtf8();
        m_sheet = workbook_add_worksheet(m_book.get(), name.constData());
        if (!m_sheet)
            m_target.fail(QStringLiteral("no se pudo añadir la hoja \"%1\"").arg(QString::fromUtf8(name)));
        m_row = 0;
        m_breaks.clear();
        const std::vector<double>& widths = m_layout.columnWidths();
        // Widths go in as pixels, with report units taken one to one.
        for (std::size_t c = 0; c < widths.size(); ++c)
            check(worksheet_set_column_pixels(
                m_sheet, lxw_col_t(c), lxw_col_t(c), uint32_t(std::lround(widths[c])), nullptr));
        if (!m_job.pages.empty()) {
            // Orientation and paper come from the first page and apply to every sheet.
            const QSizeF size = m_job.report->pageSize(m_job.pages.front());
            if (size.width() > size.height())
                worksheet_set_landscape(m_sheet);
            if (const uint8_t paper = paperCode(size))
                worksheet_set_paper(m_sheet, paper);
        }
        // As wide as a page, as many pages down as the rows take.
        worksheet_fit_to_pages(m_sheet, 1, 0);
    }

    void Workbook::endSheet()
    {
        // A sheet with no breaks gets none; otherwise the list ends with the 0 that libxlsxwriter
        // expects as its terminator.
        if (!m_sheet || m_breaks.empty())
            return;
        m_breaks.push_back(0);
        check(worksheet_set_h_pagebreaks(m_sheet, m_breaks.data()));
    }

    void Workbook::write(const SheetRow& row, bool asText)
    {
        // The new sheet starts before the break check, so the row's page break counts on the sheet
        // it lands in; since m_row is then 0, no break goes above a sheet's first row.
        if (row.sheetStart)
            startSheet();
        // Excel keeps no more page breaks than LXW_BREAKS_MAX on a sheet.
        if (row.pageStart && m_pageBreaks && m_row > 0 && m_breaks.size() < LXW_BREAKS_MAX)
            m_breaks.push_back(m_row);
        check(worksheet_set_row_pixels(m_sheet, m_row, uint32_t(std::lround(row.height)), nullptr));
        for (const SheetCell& cell : row.cells) {
            lxw_format* format = m_formats[std::size_t(cell.style)];
            const auto column = lxw_col_t(cell.column);
            // With asText, the printed text is written instead of the number, so the cell holds
            // the page's look as a string.
            if (cell.number && !asText) {
                check(worksheet_write_number(m_sheet, m_row, column, *cell.number, format));
            } else {
                check(worksheet_write_string(
                    m_sheet, m_row, column, cell.text.left(kCellTextLimit).toUtf8().constData(), format));
            }
            // For a centred text, blanks with the same format fill the rest of its span, which
            // LXW_ALIGN_CENTER_ACROSS needs in order to centre over them.
            if (m_layout.styles()[std::size_t(cell.style)].hAlign == HAlign::Center) {
                for (int c = 1; c < cell.span; ++c)
                    check(worksheet_write_blank(m_sheet, m_row, lxw_col_t(cell.column + c), format));
            }
        }
        ++m_row;
    }

    void Workbook::close()
    {
        endSheet();
        // errno is cleared so that only a system error raised while closing is reported; otherwise
        // libxlsxwriter's own message is used.
        errno = 0;
        const lxw_error error = workbook_close(m_book.release());
        if (error != LXW_NO_ERROR) {
            const int reason = errno;
            m_target.fail(reason != 0 ? qt_error_string(reason) : QString::fromUtf8(lxw_strerror(error)));
        }
    }

    void Workbook::check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            m_target.fail(QString::fromUtf8(lxw_strerror(error)));
    }

} // namespace

std::vector<ExportOption> XlsxFormat::options() const
{
    // The page-break flag, on by default, and the numbers-as-text flag come first, ahead of the
    // settings shared with the other spreadsheet formats.
    std::vector<ExportOption> options = sheetExportOptions();
    options.insert(options.begin(),
        { { QStringLiteral("PageBreaks"), QStringLiteral("Saltos de página entre las páginas del informe"),
              ExportOption::Kind::Flag, true, {} },
            { QStringLiteral("AsText"), QStringLiteral("Números como texto"), ExportOption::Kind::Flag, false,
                {} } });
    return options;
}

bool XlsxFormat::write(const ExportJob& job) const
{
    // Reading the options first means an invalid rows-per-sheet setting throws before any page is
    // measured.
    const SheetOptions options = sheetOptions(job);
    TargetFile target(job.fileName);
    std::optional<SheetLayout> layout = SheetLayout::measure(job, options);
    if (!layout)
        return false;
    // Declared before book, so it outlives the workbook's destructor and covers every
    // libxlsxwriter call up to close().
    const NumbersInCLocale numbers;
    Workbook book(target, job, *layout, job.flag(QStringLiteral("PageBreaks")));
    const bool asText = job.flag(QStringLiteral("AsText"));
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        const std::optional<std::vector<SheetRow>> rows = layout->page(job, i);
        // Cancelled: returns without closing the workbook or committing the target.
        if (!rows)
            return false;
        for (const SheetRow& row : *rows)
            book.write(row, asText);
    }
    book.close();
    target.commit();
    return true;
}

} // namespace quelvar::report
