/*
 * Writes the workbook as SpreadsheetML 2003, an XML text, in the same two passes as the other
 * sheet exports. Workbook gathers markup in m_xml, and flush converts it to UTF-8, writes it to
 * the target and empties it, so only one page's rows are held at a time. start must come first: it
 * writes the header, the document properties and every style, then opens the first sheet. write
 * adds rows, closing and opening sheets as SheetRow asks, and finish closes the last sheet and the
 * workbook.
 */
#include "xml_format.h"

#include "odf_package.h"
#include "prepared_report.h"
#include "sheet_layout.h"
#include "target_file.h"

#include <QDateTime>
#include <QLocale>
#include <cerrno>

namespace quelvar::report {

namespace {

    // SpreadsheetML measures in points; report units are pixels at 96 dpi.
    QString points(double units) { return QString::number(units * 72.0 / 96.0, 'f', 2); }

    // Drops the alpha byte and pads to six hex digits: 0xFF0A0B0C gives #0a0b0c.
    QString rgb(QRgb colour) { return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QChar(u'0')); }

    QString styleXml(const SheetStyle& s, int index)
    {
        // Both tables are indexed by the enum's value, so their order must follow HAlign and
        // VAlign.
        static const char* const horizontal[] = { "Left", "Center", "Right", "Justify" };
        static const char* const vertical[] = { "Top", "Center", "Bottom" };
        // The ID is s followed by the style's index in the layout, which is what a cell's
        // ss:StyleID names.
        QString xml
            = QStringLiteral(
                "  <Style ss:ID=\"s%1\">\n   <Alignment ss:Horizontal=\"%2\" ss:Vertical=\"%3\"%4/>\n")
                  .arg(index)
                  .arg(QLatin1String(horizontal[int(s.hAlign)]), QLatin1String(vertical[int(s.vAlign)]),
                      s.wordWrap ? QStringLiteral(" ss:WrapText=\"1\"") : QString());
        xml += QStringLiteral("   <Font ss:FontName=\"%1\" ss:Size=\"%2\" ss:Color=\"%3\"")
                   .arg(xmlEscaped(s.font.family), QString::number(pointSize(s.font)), rgb(s.color));
        if (s.font.bold)
            xml += QStringLiteral(" ss:Bold=\"1\"");
        if (s.font.italic)
            xml += QStringLiteral(" ss:Italic=\"1\"");
        if (s.font.underline)
            xml += QStringLiteral(" ss:Underline=\"Single\"");
        if (s.font.strikeOut)
            xml += QStringLiteral(" ss:StrikeThrough=\"1\"");
        xml += QStringLiteral("/>\n");
        if (s.background)
            xml += QStringLiteral("   <Interior ss:Color=\"%1\" ss:Pattern=\"Solid\"/>\n")
                       .arg(rgb(*s.background));
        // Only numbers get a format; texts have decimals -1.
        if (s.decimals >= 0)
            xml += QStringLiteral("   <NumberFormat ss:Format=\"%1\"/>\n").arg(excelNumberFormat(s));
        return xml + QStringLiteral("  </Style>\n");
    }

    class Workbook {
    public:
        Workbook(TargetFile& target, const ExportJob& job, const SheetLayout& layout)
            : m_target(target)
            , m_job(job)
            , m_layout(layout)
        {
        }
        void start(const QString& author);
        void write(const SheetRow& row);
        void finish();
        // Writes what the page added.
        void flush();

    private:
        void startSheet();
        void endSheet();

        TargetFile& m_target;
        const ExportJob& m_job;
        const SheetLayout& m_layout;
        QString m_xml;
        int m_sheets = 0;
    };

    void Workbook::start(const QString& author)
    {
        m_xml = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
            "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
            " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
            " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
            " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
            " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n"
            " <DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">\n"
            "  <Title>%1</Title>\n  <Author>%2</Author>\n  <Created>%3</Created>\n"
            " </DocumentProperties>\n <Styles>\n")
                    .arg(xmlEscaped(m_job.title), xmlEscaped(author),
                        QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        for (std::size_t k = 0; k < m_layout.styles().size(); ++k)
            m_xml += styleXml(m_layout.styles()[k], int(k));
        m_xml += QStringLiteral(" </Styles>\n");
        startSheet();
    }

    void Workbook::startSheet()
    {
        m_xml += QStringLiteral(" <Worksheet ss:Name=\"%1\">\n  <Table>\n")
                     .arg(xmlEscaped(sheetName(m_job.title, ++m_sheets)));
        // Column widths convert from report units to points: 96 units become 72.00.
        for (double width : m_layout.columnWidths())
            m_xml += QStringLiteral("   <Column ss:Width=\"%1\"/>\n").arg(points(width));
    }

    void Workbook::endSheet()
    {
        bool landscape = false;
        if (!m_job.pages.empty()) {
            // The orientation comes from the first page and applies to every sheet; it is portrait
            // when there are no pages.
            const QSizeF size = m_job.report->pageSize(m_job.pages.front());
            landscape = size.width() > size.height();
        }
        // FitToPage with FitHeight 0 prints each sheet one page wide and as many pages down as it
        // needs.
        m_xml += QStringLiteral(
            "  </Table>\n  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
            "   <PageSetup>\n    <Layout x:Orientation=\"%1\"/>\n   </PageSetup>\n"
            "   <FitToPage/>\n   <Print>\n    <FitHeight>0</FitHeight>\n   </Print>\n"
            "  </WorksheetOptions>\n </Worksheet>\n")
                     .arg(landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait"));
    }

    void Workbook::write(const SheetRow& row)
    {
        // A full sheet is closed with its print settings before the next one opens.
        if (row.sheetStart) {
            endSheet();
            startSheet();
        }
        // An empty line is a self-closed Row that keeps only its height.
        if (row.cells.empty()) {
            m_xml += QStringLiteral("   <Row ss:Height=\"%1\"/>\n").arg(points(row.height));
            return;
        }
        m_xml += QStringLiteral("   <Row ss:Height=\"%1\">\n").arg(points(row.height));
        int next = 0; // the column a cell without an index would take
        for (const SheetCell& cell : row.cells) {
            m_xml += QStringLiteral("    <Cell");
            // ss:Index is 1-based and is written only when the cell does not follow the previous
            // cell's span: a cell at column 0 spanning 2 needs none, and a cell at column 4 after
            // it gets ss:Index="5".
            if (cell.column != next)
                m_xml += QStringLiteral(" ss:Index=\"%1\"").arg(cell.column + 1);
            // MergeAcross counts only the extra columns, so a span of 3 writes 2.
            if (cell.span > 1)
                m_xml += QStringLiteral(" ss:MergeAcross=\"%1\"").arg(cell.span - 1);
            m_xml += QStringLiteral(" ss:StyleID=\"s%1\">").arg(cell.style);
            if (cell.number) {
                // Gives the shortest digits that read back as the same value, always with a dot,
                // since QString::number ignores the locale.
                m_xml += QStringLiteral("<Data ss:Type=\"Number\">%1</Data>")
                             .arg(QString::number(*cell.number, 'g', QLocale::FloatingPointShortest));
            } else {
                m_xml += QStringLiteral("<Data ss:Type=\"String\">%1</Data>").arg(xmlEscaped(cell.text));
            }
            m_xml += QStringLiteral("</Cell>\n");
            next = cell.column + cell.span;
        }
        m_xml += QStringLiteral("   </Row>\n");
    }

    void Workbook::finish()
    {
        endSheet();
        m_xml += QStringLiteral("</Workbook>\n");
        flush();
    }

    void Workbook::flush()
    {
        const QByteArray bytes = m_xml.toUtf8();
        // Cleared right after conversion so the next page starts with an empty buffer.
        m_xml.clear();
        QIODevice& out = m_target.device();
        // Qt's text for a failed write is often "Unknown error"; the system's reason is in errno.
        errno = 0;
        if (out.write(bytes) != bytes.size())
            m_target.fail(errno != 0 ? qt_error_string(errno) : out.errorString());
    }

} // namespace

std::vector<ExportOption> XmlFormat::options() const
{
    std::vector<ExportOption> options = sheetExportOptions();
    // Adds the document author text after the shared sheet settings.
    options.push_back({ QStringLiteral("Creator"), QStringLiteral("Autor del documento"),
        ExportOption::Kind::Text, QStringLiteral("FastReport"), {} });
    return options;
}

bool XmlFormat::write(const ExportJob& job) const
{
    const SheetOptions options = sheetOptions(job);
    TargetFile target(job.fileName);
    std::optional<SheetLayout> layout = SheetLayout::measure(job, options);
    if (!layout)
        return false;
    Workbook book(target, job, *layout);
    // The author goes into the document properties written at start.
    book.start(job.text(QStringLiteral("Creator")));
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        const std::optional<std::vector<SheetRow>> rows = layout->page(job, i);
        // Cancelled: returns before finish, so the workbook stays unclosed and the target
        // uncommitted.
        if (!rows)
            return false;
        for (const SheetRow& row : *rows)
            book.write(row);
        // Each page's markup is written before the next page is resolved.
        book.flush();
    }
    book.finish();
    target.commit();
    return true;
}

} // namespace quelvar::report
