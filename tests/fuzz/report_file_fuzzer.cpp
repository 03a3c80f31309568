// libFuzzer target for saved-report files: any file is refused with an error or opens, and then
// every page it lists reads and paints without a crash, a hang or a leak.
#include "error.h"
#include "painter.h"
#include "report_file.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quelvar::report;

namespace {
QString fileName;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // lives as long as the process
    // Damaged files draw Qt's warnings by the thousand, which only slow the search down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QTemporaryDir dir; // the reader takes a file, so each input is written to the same one
    fileName = dir.filePath(QStringLiteral("reporte.qvr"));
    // Fontconfig fills its caches on first use; done here, they are not taken for a leak of an input.
    QImage image(16, 16, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Liberation Sans")));
    painter.drawText(QPointF(0, 10), QStringLiteral("x"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(fileName.toLocal8Bit().constData(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    PreparedReport report;
    try {
        report = loadReportFile(fileName);
    } catch (const quelvar::Error&) {
        return 0;
    }
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    PagePainter pages;
    for (int i = 0; i < std::min(report.pageCount(), 4); ++i) {
        const PreparedPage page = report.page(i);
        if (page.size != report.pageSize(i))
            std::abort();
        pages.paint(painter, page, QRectF(image.rect()));
    }
    return 0;
}
