/*
 * Plain-text export. Each page goes through a TextGrid only to group its texts into lines. Each
 * line becomes its texts, trimmed and joined by single blanks, written by writeTextPages with
 * nothing between pages.
 */
#include "txt_format.h"

#include "text_grid.h"

namespace quelvar::report {

std::vector<ExportOption> TxtFormat::options() const
{
    using K = ExportOption::Kind;
    // Both flags start off: blank rows are dropped and Windows-1252 is used unless the user turns
    // them on.
    return {
        { QStringLiteral("EmptyLines"), QStringLiteral("Conservar las líneas en blanco"), K::Flag, false,
            {} },
        { QStringLiteral("OEMCodepage"), QStringLiteral("Página de códigos OEM 850 (MS-DOS)"), K::Flag, false,
            {} },
    };
}

bool TxtFormat::write(const ExportJob& job) const
{
    // The grid only decides which texts share a line; their columns do not matter here.
    TextGrid grid(characterCell(job.pages.empty() ? PreparedPage() : job.report->page(job.pages.front())));
    const bool oem = job.flag(QStringLiteral("OEMCodepage"));
    const bool emptyLines = job.flag(QStringLiteral("EmptyLines"));
    return writeTextPages(job,
        [&](const PreparedPage& page) {
            return pageText(grid.lines(page), emptyLines, oem, [](const GridLine& line) {
                QString text;
                for (const GridText& t : line.texts) {
                    if (!text.isEmpty())
                        text += u' ';
                    text += t.text.trimmed();
                }
                return text;
            });
        },
        {});
}

} // namespace quelvar::report
