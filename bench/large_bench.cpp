// The whole road of one large listing in one process: the data set's open, the listing's
// preparation, the last page resolved and painted as the preview shows it, the rows' CSV export and
// the PDF export of every page. Prints the CPU and wall time of each step as it ends, with the peak
// resident memory until then, and the memory budget the peak is held to. bench/run starts one
// process per size, so each peak is that road's own.
#include "bench_common.h"
#include "dataset.h"
#include "engine.h"
#include "export_format.h"
#include "grid.h"
#include "listing.h"
#include "painter.h"
#include "sales_query.h"
#include "sales_report.h"
#include "tfdm.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <clocale>
#include <cstdio>

namespace {

// What the open data set holds per row of the sales record: 4 integers and dates and 11 decimals
// (104 bytes), the null flags of 21 fields (3), the offset of the row's texts (8), one length byte
// per text field (6) and the texts, at most 200 bytes for the six of them. Rounded up for the
// blocks that are filled only in part.
constexpr double kBudgetBytesPerRow = 330;
// Qt, the embedded Firebird engine with its page cache, fonts, the pages kept in memory before
// they go to the temporary file, and the export writers' buffers.
constexpr double kBudgetBaseMb = 256;

double peakMb() { return double(peakKilobytes()) / 1024.0; }

struct Totals {
    double cpu = 0;
    double wall = 0;
};

// Runs one step and prints its figures at once: a road that is stopped part way still tells what
// it did.
template <typename Work> void step(Totals& totals, const char* name, Work&& work)
{
    QElapsedTimer timer;
    timer.start();
    const double before = cpuSeconds();
    work();
    const double cpu = cpuSeconds() - before;
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%s_cpu_s %.3f\n%s_s %.3f\n%s_peak_mb %.1f\n", name, cpu, name, wall, name, peakMb());
    std::fflush(stdout);
    totals.cpu += cpu;
    totals.wall += wall;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the figures are read by scripts
    if (argc != 4) {
        std::fprintf(stderr, "uso: large_bench BASE.fdb \"select ...\" CARPETA_SALIDA\n");
        return 2;
    }
    using namespace quelvar;
    using namespace quelvar::report;
    const QString folder = QString::fromLocal8Bit(argv[3]);
    std::printf("start_mb %.1f\n", peakMb());
    Tfdm fdm;
    Dataset sales(salesRecordFields());
    prepareSales(fdm, sales, argv[1], argv[2]);
    Totals totals;
    step(totals, "open", [&] { sales.open(fdm.Quelvar); });
    const double budget = kBudgetBaseMb + kBudgetBytesPerRow * double(sales.rowCount()) / 1048576.0;
    std::printf("rows %lld\ndataset_mb %.1f\ndataset_payload_mb %.1f\nbudget_mb %.1f\n",
        static_cast<long long>(sales.rowCount()), double(sales.memoryBytes()) / 1048576.0,
        double(sales.payloadBytes()) / 1048576.0, budget);

    ReportDefinition listing = salesListing();
    setText(*findTextObject(listing, u"NomCia"), u"Compañía Comercializadora Andina S.A.S.");
    setText(*findTextObject(listing, u"Tit"), u"Todas las ventas");
    setText(*findTextObject(listing, u"Usuario"), u"Impreso por:SYSDBA");
    setText(*findTextObject(listing, u"Version"), u"QUELvar versión 2011");
    PrepareResult prepared;
    step(totals, "prepare", [&] {
        prepared = prepareReport(listing, { { QStringLiteral("frxDBDataset1"), &sales } });
    });
    const PreparedReport& report = prepared.report;
    std::printf("pages %d\nprepared_pages_mb %.1f\nprepared_file_mb %.1f\n", report.pageCount(),
        double(report.memoryBytes()) / 1048576.0, double(report.fileBytes()) / 1048576.0);

    // The preview at 100 %: 96 pixels per inch, one report unit per pixel.
    step(totals, "last_page", [&] {
        const int last = report.pageCount() - 1;
        const QSizeF size = report.pageSize(last);
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        PagePainter().paint(painter, report.page(last), QRectF(QPointF(0, 0), size));
    });

    const QString csv = folder + QStringLiteral("/filas.csv");
    step(totals, "csv", [&] {
        grid::Grid rows(exportGridName(), sales, exportGridFields());
        rows.selectAll();
        grid::save(rows, grid::FileKind::Csv, csv);
    });
    std::printf("csv_mb %.1f\n", double(QFile(csv).size()) / 1048576.0);
    QFile::remove(csv);

    // The longest step: its pace is printed every 10,000 pages.
    const QString pdf = folder + QStringLiteral("/listado.pdf");
    const double pdfStart = cpuSeconds();
    step(totals, "pdf", [&] {
        const ExportFormat& format = *findExportFormat(u"pdf");
        ExportJob job;
        job.report = &report;
        for (int p = 0; p < report.pageCount(); ++p)
            job.pages.push_back(p);
        job.fileName = pdf;
        job.title = QStringLiteral("ventascanal");
        job.options = withDefaults(format, {});
        job.progress = [&](int done, int) {
            if (done > 0 && done % 10000 == 0) {
                std::printf("pdf_pages_done %d %.3f\n", done, cpuSeconds() - pdfStart);
                std::fflush(stdout);
            }
            return true;
        };
        format.write(job);
    });
    std::printf("pdf_mb %.1f\n", double(QFile(pdf).size()) / 1048576.0);
    QFile::remove(pdf);

    const double peak = peakMb();
    std::printf("cpu_s %.3f\nwall_s %.3f\npeak_mb %.1f\nwithin_budget %s\n", totals.cpu, totals.wall, peak,
        peak <= budget ? "yes" : "no");
    return 0;
}
