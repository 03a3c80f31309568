// libFuzzer target for what a hostile template reaches after loading: its expressions, formats
// and layout are compiled, paginated, resolved and painted, without data sets.
#include "engine.h"
#include "painter.h"
#include "template_file.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>

using namespace quelvar::report;

namespace {

bool sizable(const ReportDefinition& d)
{
    // Rows and pages by the thousand say nothing new and only slow the search down.
    for (const ReportPage& p : d.pages) {
        for (const Band& b : p.bands) {
            if (b.rowCount > 50)
                return false;
        }
    }
    return d.pages.size() <= 4;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // lives as long as the process
    // Fontconfig fills its caches on first use; done here, they are not taken for a leak of an input.
    QImage image(16, 16, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Liberation Sans")));
    painter.drawText(QPointF(0, 10), QStringLiteral("x"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReportDefinition definition;
    readTemplate(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), definition);
    if (!sizable(definition))
        return 0;
    PrepareOptions options;
    options.start = QDateTime(QDate(2011, 6, 1), QTime(14, 5, 9));
    options.progress = [](qint64 done, qint64) { return done < 10000; };
    const PrepareResult prepared = prepareReport(definition, {}, options);
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    PagePainter pages;
    for (int i = 0; i < std::min(prepared.report.pageCount(), 3); ++i)
        pages.paint(painter, prepared.report.page(i), QRectF(image.rect()));
    return 0;
}
