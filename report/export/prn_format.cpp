/*
 * Exports the report as plain text laid on a character grid, for matrix printers. The options fix
 * the keys that write reads back through the job: four flags, and two scale choices whose stored
 * index selects from kScales. write derives one character cell from the first page and both
 * scales, and lays each page onto the grid. It then builds each line as spaces up to each text's
 * column, and hands the pages to writeTextPages with a form feed as the separator when PageBreaks
 * is set.
 */
#include "prn_format.h"

#include "text_grid.h"

#include <algorithm>

namespace quelvar::report {

namespace {

    // The Choice options store an index into this table, and scaleChoices builds the labels in the
    // same order.
    constexpr double kScales[] = { 0.5, 0.75, 1, 1.25, 1.5, 2 };
    // Index of 1 in kScales, the default for both scales, so a new export keeps the page's own
    // size.
    constexpr int kFullScale = 2;

    QStringList scaleChoices()
    {
        QStringList choices;
        for (const double s : kScales)
            choices.push_back(QStringLiteral("%1 %").arg(int(s * 100)));
        return choices;
    }

    double scale(const ExportJob& job, const QString& key)
    {
        const int i = job.choice(key);
        // Any index outside 0 to 5 gives 1.0, the same as kFullScale.
        return i >= 0 && i < int(std::size(kScales)) ? kScales[i] : 1.0;
    }

} // namespace

std::vector<ExportOption> PrnFormat::options() const
{
    using K = ExportOption::Kind;
    return {
        { QStringLiteral("PageBreaks"), QStringLiteral("Avance de hoja entre páginas"), K::Flag, true, {} },
        { QStringLiteral("OEMCodepage"), QStringLiteral("Página de códigos OEM 850 (MS-DOS)"), K::Flag, false,
            {} },
        { QStringLiteral("EmptyLines"), QStringLiteral("Conservar las líneas en blanco"), K::Flag, false,
            {} },
        { QStringLiteral("LeadSpaces"), QStringLiteral("Conservar el margen izquierdo"), K::Flag, false, {} },
        { QStringLiteral("ScaleWidth"), QStringLiteral("Escala horizontal"), K::Choice, kFullScale,
            scaleChoices() },
        { QStringLiteral("ScaleHeight"), QStringLiteral("Escala vertical"), K::Choice, kFullScale,
            scaleChoices() },
    };
}

bool PrnFormat::write(const ExportJob& job) const
{
    // One cell for the whole file, so that the columns of every page fall alike.
    const CharacterCell cell
        = characterCell(job.pages.empty() ? PreparedPage() : job.report->page(job.pages.front()),
            scale(job, QStringLiteral("ScaleWidth")), scale(job, QStringLiteral("ScaleHeight")));
    TextGrid grid(cell);
    const bool oem = job.flag(QStringLiteral("OEMCodepage"));
    const bool emptyLines = job.flag(QStringLiteral("EmptyLines"));
    const bool margin = job.flag(QStringLiteral("LeadSpaces"));
    return writeTextPages(
        job,
        [&](const PreparedPage& page) {
            const std::vector<GridLine> lines = grid.lines(page);
            // Without the margin the page starts at its leftmost text.
            int left = 0;
            if (!margin && !lines.empty()) {
                // The front text of each line is taken as its leftmost. The minimum over all lines
                // gives the page's leftmost column: fronts at 4, 2 and 7 give left 2.
                left = lines.front().texts.front().column;
                for (const GridLine& line : lines)
                    left = std::min(left, line.texts.front().column);
            }
            return pageText(lines, emptyLines, oem, [left](const GridLine& line) {
                QString text;
                for (const GridText& t : line.texts) {
                    // Pads with spaces from the length built so far up to the text's column,
                    // shifted by left. Column 12, left 2 and 6 characters so far give 4 spaces. A
                    // count of zero or less adds nothing, so overlapping texts are simply
                    // appended.
                    text += QString(t.column - left - text.size(), u' ');
                    text += t.text;
                }
                return text;
            });
        },
        job.flag(QStringLiteral("PageBreaks")) ? QByteArrayLiteral("\f") : QByteArray());
}

} // namespace quelvar::report
