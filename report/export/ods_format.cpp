/*
 * Writes a report as an OpenDocument spreadsheet package. The sheet layout is measured once from
 * the whole job. Content then turns each page's rows into table XML and writes it into the
 * package's content.xml stream page by page, so only one page's XML is held at a time. Cell and
 * number styles are named by their index in the layout's style list, which is how each row cell
 * refers to its style. styles.xml, sized from the first page's paper, and meta.xml are added only
 * after the content stream is finished, and the target file is committed last.
 */
#include "ods_format.h"

#include "odf_package.h"
#include "prepared_report.h"
#include "sheet_layout.h"
#include "target_file.h"

#include <QLocale>
#include <cerrno>

namespace quelvar::report {

namespace {

    // Converts report units to a millimetre length with two decimals, the form every ODF length
    // here takes.
    QString mm(double units) { return QString::number(units / kUnitsPerMm, 'f', 2) + QStringLiteral("mm"); }

    // Keeps only the low 24 bits, dropping alpha, as six zero-padded hex digits: 0xFF102030 gives
    // "#102030".
    QString rgb(QRgb colour) { return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QChar(u'0')); }

    // The name "N" plus the index lets the cell style of the same index refer to it. Minimum and
    // fixed decimal places are both the style's decimals, so a value of 2 always shows two digits
    // after the point.
    QString numberStyle(const SheetStyle& s, int index)
    {
        return QStringLiteral(
            "<number:number-style style:name=\"N%1\"><number:number number:decimal-places=\"%2\" "
            "number:min-decimal-places=\"%2\" number:min-integer-digits=\"1\"%3/>"
            "</number:number-style>")
            .arg(index)
            .arg(s.decimals)
            .arg(s.grouped ? QStringLiteral(" number:grouping=\"true\"") : QString());
    }

    QString cellStyle(const SheetStyle& s, int index)
    {
        // Indexed by the int value of the alignments, so the order of these words has to follow
        // the order of the alignment enums.
        static const char* const horizontal[] = { "start", "center", "end", "justify" };
        static const char* const vertical[] = { "top", "middle", "bottom" };
        QString xml
            = QStringLiteral("<style:style style:name=\"ce%1\" style:family=\"table-cell\"").arg(index);
        // Only styles with zero or more decimals have a number style, and start emits one under
        // the same test. A negative value leaves the cell without a data style.
        if (s.decimals >= 0)
            xml += QStringLiteral(" style:data-style-name=\"N%1\"").arg(index);
        xml += QStringLiteral("><style:table-cell-properties style:vertical-align=\"%1\"")
                   .arg(QLatin1String(vertical[int(s.vAlign)]));
        if (s.wordWrap)
            xml += QStringLiteral(" fo:wrap-option=\"wrap\"");
        if (s.background)
            xml += QStringLiteral(" fo:background-color=\"%1\"").arg(rgb(*s.background));
        xml += QStringLiteral("/><style:paragraph-properties fo:text-align=\"%1\"/>")
                   .arg(QLatin1String(horizontal[int(s.hAlign)]));
        xml += QStringLiteral(
            "<style:text-properties fo:font-family=\"%1\" fo:font-size=\"%2pt\" fo:color=\"%3\"")
                   .arg(xmlEscaped(s.font.family), QString::number(pointSize(s.font)), rgb(s.color));
        if (s.font.bold)
            xml += QStringLiteral(" fo:font-weight=\"bold\"");
        if (s.font.italic)
            xml += QStringLiteral(" fo:font-style=\"italic\"");
        if (s.font.underline) {
            xml += QStringLiteral(" style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
                                  "style:text-underline-color=\"font-color\"");
        }
        if (s.font.strikeOut)
            xml += QStringLiteral(" style:text-line-through-style=\"solid\"");
        return xml + QStringLiteral("/></style:style>\n");
    }

    // The page as the report's: its size, and the margins the listing prints within.
    QByteArray stylesXml(QSizeF page)
    {
        // Orientation follows from the paper's shape alone; a square page counts as portrait.
        const bool landscape = page.width() > page.height();
        return QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles %1 "
            "office:version=\"%2\"><office:styles><style:default-style "
            "style:family=\"table-cell\"><style:text-properties fo:font-family=\"Arial\" "
            "fo:font-size=\"10pt\"/></style:default-style></office:styles>"
            "<office:automatic-styles><style:page-layout style:name=\"pm1\">"
            "<style:page-layout-properties fo:page-width=\"%3\" fo:page-height=\"%4\" "
            "style:print-orientation=\"%5\" fo:margin-top=\"10mm\" fo:margin-bottom=\"10mm\" "
            "fo:margin-left=\"10mm\" fo:margin-right=\"10mm\"/></style:page-layout>"
            "</office:automatic-styles><office:master-styles><style:master-page "
            "style:name=\"Default\" style:page-layout-name=\"pm1\"/></office:master-styles>"
            "</office:document-styles>\n")
            .arg(QLatin1String(kOdfNamespaces), QLatin1String(kOdfVersion), mm(page.width()),
                mm(page.height()), landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"))
            .toUtf8();
    }

    // Builds content.xml for the sheet. start opens the document and its styles, write adds rows,
    // flush passes the gathered text to the output, and finish closes the last table and flushes;
    // they must run in that order. Write failures go to the target instead of being returned.
    class Content {
    public:
        Content(TargetFile& target, QIODevice& out, const ExportJob& job, const SheetLayout& layout)
            : m_target(target)
            , m_out(out)
            , m_job(job)
            , m_layout(layout)
        {
        }
        void start();
        void write(const SheetRow& row);
        void finish();
        // Writes what the page added.
        void flush();

    private:
        void startTable();

        TargetFile& m_target;
        QIODevice& m_out;
        const ExportJob& m_job;
        const SheetLayout& m_layout;
        // Text gathered since the last flush; each flush empties it.
        QString m_xml;
        // Tables opened so far, used to number the sheet names from 1.
        int m_tables = 0;
        int m_rows = 0; // in the current table
    };

    void Content::start()
    {
        m_xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content %1 "
                               "office:version=\"%2\"><office:automatic-styles>\n")
                    .arg(QLatin1String(kOdfNamespaces), QLatin1String(kOdfVersion));
        // One column style "coN" per layout column, N being the column's index, so startTable can
        // refer to them by position.
        const std::vector<double>& widths = m_layout.columnWidths();
        for (std::size_t c = 0; c < widths.size(); ++c) {
            m_xml += QStringLiteral(
                "<style:style style:name=\"co%1\" style:family=\"table-column\">"
                "<style:table-column-properties style:column-width=\"%2\"/></style:style>\n")
                         .arg(c)
                         .arg(mm(widths[c]));
        }
        const std::vector<SheetStyle>& styles = m_layout.styles();
        for (std::size_t k = 0; k < styles.size(); ++k) {
            if (styles[k].decimals >= 0)
                m_xml += numberStyle(styles[k], int(k));
            m_xml += cellStyle(styles[k], int(k));
        }
        // One table style ties every table to the master page "Default" that styles.xml defines
        // with the report's paper.
        m_xml += QStringLiteral("<style:style style:name=\"ta1\" style:family=\"table\" "
                                "style:master-page-name=\"Default\"><style:table-properties "
                                "table:display=\"true\"/></style:style>\n</office:automatic-styles>"
                                "<office:body><office:spreadsheet>\n");
        startTable();
    }

    void Content::startTable()
    {
        m_xml += QStringLiteral("<table:table table:name=\"%1\" table:style-name=\"ta1\">\n")
                     .arg(xmlEscaped(sheetName(m_job.title, ++m_tables)));
        for (std::size_t c = 0; c < m_layout.columnWidths().size(); ++c)
            m_xml += QStringLiteral("<table:table-column table:style-name=\"co%1\"/>\n").arg(c);
        // A table has at least one column and one row, even for pages without texts.
        if (m_layout.columnWidths().empty())
            m_xml += QStringLiteral("<table:table-column/>\n");
        // Reset so that finish can tell whether the table it closes got any row.
        m_rows = 0;
    }

    void Content::write(const SheetRow& row)
    {
        // A row that starts a new sheet first closes the current table, so it and the rows after
        // it land in a freshly named table.
        if (row.sheetStart) {
            m_xml += QStringLiteral("</table:table>\n");
            startTable();
        }
        m_xml += QStringLiteral("<table:table-row>");
        int next = 0; // the first column not written yet
        for (const SheetCell& cell : row.cells) {
            // Columns skipped between cells become one repeated empty cell. For example, a cell at
            // column 0 spanning 2 sets next to 2, and a following cell at column 3 first writes
            // one empty cell repeated once.
            if (cell.column > next) {
                m_xml += QStringLiteral("<table:table-cell table:number-columns-repeated=\"%1\"/>")
                             .arg(cell.column - next);
            }
            m_xml += QStringLiteral("<table:table-cell table:style-name=\"ce%1\"").arg(cell.style);
            if (cell.span > 1)
                m_xml += QStringLiteral(" table:number-columns-spanned=\"%1\"").arg(cell.span);
            // Cells with a number are typed as float so the spreadsheet can compute with them; the
            // shortest round-trip form keeps the exact value, while the paragraph still carries
            // the shown text.
            if (cell.number) {
                m_xml += QStringLiteral(" office:value-type=\"float\" office:value=\"%1\"")
                             .arg(QString::number(*cell.number, 'g', QLocale::FloatingPointShortest));
            } else {
                m_xml += QStringLiteral(" office:value-type=\"string\"");
            }
            m_xml += QStringLiteral("><text:p>") + odfText(cell.text)
                + QStringLiteral("</text:p></table:table-cell>");
            // The columns a spanned cell covers must follow it as covered cells, span minus one of
            // them.
            if (cell.span > 1) {
                m_xml += QStringLiteral("<table:covered-table-cell table:number-columns-repeated=\"%1\"/>")
                             .arg(cell.span - 1);
            }
            next = cell.column + cell.span;
        }
        // A row without cells still needs one.
        if (row.cells.empty())
            m_xml += QStringLiteral("<table:table-cell/>");
        m_xml += QStringLiteral("</table:table-row>\n");
        ++m_rows;
    }

    void Content::finish()
    {
        // A table needs a row, so a last table that got none gets one empty row.
        if (m_rows == 0)
            m_xml += QStringLiteral("<table:table-row><table:table-cell/></table:table-row>\n");
        m_xml += QStringLiteral(
            "</table:table>\n</office:spreadsheet></office:body></office:document-content>\n");
        flush();
    }

    void Content::flush()
    {
        // The buffer is emptied whether or not the write succeeds; the outcome goes only to the
        // target's fail.
        const QByteArray bytes = m_xml.toUtf8();
        m_xml.clear();
        // Qt's text for a failed write is often "Unknown error"; the system's reason is in errno.
        errno = 0;
        if (m_out.write(bytes) != bytes.size())
            m_target.fail(errno != 0 ? qt_error_string(errno) : m_out.errorString());
    }

} // namespace

// Adds a free-text Creator option to the shared sheet options; write reads it back by the same key
// for meta.xml.
std::vector<ExportOption> OdsFormat::options() const
{
    std::vector<ExportOption> options = sheetExportOptions();
    options.push_back({ QStringLiteral("Creator"), QStringLiteral("Autor del documento"),
        ExportOption::Kind::Text, QStringLiteral("FastReport"), {} });
    return options;
}

bool OdsFormat::write(const ExportJob& job) const
{
    const SheetOptions options = sheetOptions(job);
    TargetFile target(job.fileName);
    // If measuring fails, nothing is packaged and false returns before the target is committed.
    std::optional<SheetLayout> layout = SheetLayout::measure(job, options);
    if (!layout)
        return false;
    OdfPackage package(target, QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"));
    // The content stream is opened before any page is read, so pages are written straight into it.
    Content content(target, package.addStream(QStringLiteral("content.xml")), job, *layout);
    content.start();
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        // Rows are computed one page at a time; a failure returns false without committing.
        const std::optional<std::vector<SheetRow>> rows = layout->page(job, i);
        if (!rows)
            return false;
        for (const SheetRow& row : *rows)
            content.write(row);
        // Flushing after each page keeps the buffer to one page of XML.
        content.flush();
    }
    content.finish();
    // Without pages, the styles fall back to A4 portrait, 210 by 297 mm in report units. Otherwise
    // the first page's size stands for every sheet.
    const QSizeF page = job.pages.empty() ? QSizeF(210 * kUnitsPerMm, 297 * kUnitsPerMm)
                                          : job.report->pageSize(job.pages.front());
    package.add(QStringLiteral("styles.xml"), stylesXml(page));
    package.add(QStringLiteral("meta.xml"), odfMeta(job.title, job.text(QStringLiteral("Creator"))));
    package.close();
    // Reached only after the package is closed; every early return skips it.
    target.commit();
    return true;
}

} // namespace quelvar::report
