/*
 * Writes the job's pages as CSV text. The shared SheetLayout measures the columns once for the
 * whole job, then gives each page's rows; each row becomes one line with a field per column,
 * joined by the chosen separator and ended by CR LF. Numeric cells are written through plainNumber
 * with their style, and fields are quoted only when their text needs it or the option forces it.
 * Each page's text is encoded through encodeText, with the OEM flag, and written to the
 * TargetFile, which is committed only after every page has been written.
 */
#include "csv_format.h"

#include "error.h"
#include "sheet_layout.h"
#include "target_file.h"
#include "text_encoding.h"

#include <cerrno>

namespace quelvar::report {

namespace {

    struct CsvOptions {
        QString separator;
        bool oem = false;
        bool controlsAsSpaces = true;
        bool quoteAll = false;
    };

    // Control characters, including tab, CR and LF, become spaces first, so with that option on, a
    // line break never forces quoting. Inside a quoted field each quote is doubled: a"b becomes
    // "a""b".
    QString field(QString text, const CsvOptions& o)
    {
        if (o.controlsAsSpaces) {
            for (QChar& c : text) {
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    c = u' ';
            }
        }
        const bool quote = o.quoteAll || text.contains(o.separator) || text.contains(u'"')
            || text.contains(u'\n') || text.contains(u'\r');
        if (!quote)
            return text;
        text.replace(u'"', QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }

} // namespace

std::vector<ExportOption> CsvFormat::options() const
{
    using K = ExportOption::Kind;
    return {
        { QStringLiteral("Separator"), QStringLiteral("Separador"), K::Text, QStringLiteral(";"), {} },
        { QStringLiteral("OEMCodepage"), QStringLiteral("Página de códigos OEM (MS-DOS)"), K::Flag, false,
            {} },
        { QStringLiteral("NoSysSymbols"),
            QStringLiteral("Saltos de línea y caracteres de control como espacios"), K::Flag, true, {} },
        { QStringLiteral("ForcedQuotes"), QStringLiteral("Todas las celdas entre comillas"), K::Flag, false,
            {} },
    };
}

bool CsvFormat::write(const ExportJob& job) const
{
    CsvOptions o;
    o.separator = job.text(QStringLiteral("Separator"));
    o.oem = job.flag(QStringLiteral("OEMCodepage"));
    o.controlsAsSpaces = job.flag(QStringLiteral("NoSysSymbols"));
    o.quoteAll = job.flag(QStringLiteral("ForcedQuotes"));
    // field() quotes only for the separator, quotes and line breaks, so a separator made of those
    // characters could not be told apart from field contents, and an empty one would run the
    // fields together.
    if (o.separator.isEmpty() || o.separator.contains(u'"') || o.separator.contains(u'\n')
        || o.separator.contains(u'\r'))
        throw Error(
            QStringLiteral("El separador \"%1\" no es válido: escriba uno o más caracteres que no sean "
                           "comillas ni saltos de línea, como ; o ,")
                .arg(o.separator));
    // One line for each row that has texts; the sheet's empty lines mean nothing here.
    SheetOptions sheet;
    sheet.emptyLines = false;
    sheet.backgrounds = false;
    TargetFile target(job.fileName);
    // Both here and in page(), an empty optional ends the export with false before commit(), which
    // is how a cancel leaves the target unwritten.
    std::optional<SheetLayout> layout = SheetLayout::measure(job, sheet);
    if (!layout)
        return false;
    const std::size_t columns = layout->columnWidths().size();
    QIODevice& out = target.device();
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        const std::optional<std::vector<SheetRow>> rows = layout->page(job, i);
        if (!rows)
            return false;
        QString text;
        for (const SheetRow& row : *rows) {
            // Sized to every column, so each line has columns - 1 separators even when cells are
            // missing: with 3 columns and only column 1 holding x, the line is ;x;
            std::vector<QString> fields(columns);
            for (const SheetCell& cell : row.cells) {
                fields[std::size_t(cell.column)] = cell.number
                    ? plainNumber(*cell.number, layout->styles()[std::size_t(cell.style)])
                    : cell.text;
            }
            for (std::size_t c = 0; c < columns; ++c) {
                if (c > 0)
                    text += o.separator;
                // An empty field stays empty even with ForcedQuotes, so an empty cell is never
                // written as "".
                if (!fields[c].isEmpty())
                    text += field(fields[c], o);
            }
            text += QStringLiteral("\r\n");
        }
        // Encoding page by page keeps only one page's text in memory at a time.
        const QByteArray bytes = encodeText(text, o.oem);
        // Qt's text for a failed write is often "Unknown error"; the system's reason is in errno.
        errno = 0;
        if (out.write(bytes) != bytes.size())
            target.fail(errno != 0 ? qt_error_string(errno) : out.errorString());
    }
    // Reached only when every page has been written in full.
    target.commit();
    return true;
}

} // namespace quelvar::report
