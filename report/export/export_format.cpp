/*
 * Helpers shared by the export formats. They turn a page range into page indices counted from 0,
 * fill in the settings a caller left out with each format's defaults, and look a format up by its
 * id among exportFormats().
 */
#include "export_format.h"

#include "error.h"

#include <QRegularExpression>
#include <algorithm>

namespace quelvar::report {

std::vector<int> selectPages(const PageRange& range, int pageCount, int currentPage)
{
    std::vector<int> pages;
    switch (range.kind) {
    case PageRange::Kind::All:
        for (int p = 0; p < pageCount; ++p)
            pages.push_back(p);
        return pages;
    case PageRange::Kind::Current:
        // A current page outside the report gives an empty list instead of an error; the caller
        // has to handle that.
        if (currentPage >= 0 && currentPage < pageCount)
            pages.push_back(currentPage);
        return pages;
    case PageRange::Kind::Pages:
        break;
    }
    const auto invalid = [&] {
        return Error(QStringLiteral("Las páginas \"%1\" no son válidas: escriba números de página y "
                                    "rangos entre 1 y %2 separados por comas, como 1-3,5")
                         .arg(range.pages)
                         .arg(pageCount));
    };
    // One number, or two joined by a dash, with spaces allowed around them. Nine digits at most
    // keeps toInt() within int.
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d{1,9})\\s*(?:-\\s*(\\d{1,9})\\s*)?$"));
    // An empty text splits into one empty part, which fails the pattern. That makes an empty list,
    // or a trailing comma as in "1,", an error.
    const QStringList parts = range.pages.split(u',');
    for (const QString& text : parts) {
        const QRegularExpressionMatch m = part.match(text);
        if (!m.hasMatch())
            throw invalid();
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        if (first < 1 || last < first || last > pageCount)
            throw invalid();
        for (int p = first; p <= last; ++p)
            pages.push_back(p - 1);
    }
    // Overlaps are allowed: "3-5,4" over 10 pages collects 2,3,4,3 and ends as 2,3,4.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

QVariantMap withDefaults(const ExportFormat& format, QVariantMap options)
{
    // Keys already present are kept as they are, including keys the format does not declare.
    for (const ExportOption& o : format.options()) {
        if (!options.contains(o.key))
            options.insert(o.key, o.defaultValue);
    }
    return options;
}

const ExportFormat* findExportFormat(QStringView id)
{
    for (const ExportFormat* f : exportFormats()) {
        if (f->id() == id)
            return f;
    }
    return nullptr;
}

} // namespace quelvar::report
