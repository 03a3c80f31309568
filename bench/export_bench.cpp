// Writes the listing over a company database in one export format, printing the time per page
// and the peak memory before and after the export, so that growth with the page count shows.
#include "bench_common.h"
#include "dataset.h"
#include "engine.h"
#include "export_format.h"
#include "listing.h"
#include "sales_query.h"
#include "tfdm.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Without a display the Qt platform falls back to offscreen, but a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the figures are read by scripts
    using namespace quelvar::report;
    // Lists the ids that FORMATO accepts, one per line, without opening any database.
    if (argc == 2 && qstrcmp(argv[1], "--formatos") == 0) {
        for (const ExportFormat* f : exportFormats())
            std::printf("%s\n", qPrintable(f->id()));
        return 0;
    }
    if (argc != 6) {
        std::fprintf(stderr, "uso: export_bench BASE.fdb \"select ...\" FORMATO SALIDA MÁXIMO_DE_PÁGINAS\n");
        return 2;
    }
    // An unknown format ends the run with status 2 before the database is opened or the listing
    // prepared.
    const ExportFormat* format = findExportFormat(QString::fromLocal8Bit(argv[3]));
    if (!format) {
        std::fprintf(stderr, "export_bench: no existe el formato %s\n", argv[3]);
        return 2;
    }
    quelvar::Tfdm fdm;
    quelvar::Dataset sales(quelvar::salesRecordFields());
    prepareSales(fdm, sales, argv[1], argv[2]);
    sales.open(fdm.Quelvar);

    ReportDefinition listing = salesListing();
    setText(*findTextObject(listing, u"NomCia"), u"Compañía Comercializadora Andina S.A.S.");
    setText(*findTextObject(listing, u"Tit"), u"Todas las ventas");
    setText(*findTextObject(listing, u"Usuario"), u"Impreso por:SYSDBA");
    setText(*findTextObject(listing, u"Version"), u"QUELvar versión 2011");
    const PrepareResult prepared = prepareReport(listing, { { QStringLiteral("frxDBDataset1"), &sales } });
    // Taken after the open and the preparation, so growth_mb counts only what the export itself
    // adds to the peak.
    const long before = peakKilobytes();

    ExportJob job;
    job.report = &prepared.report;
    // The page count is capped at the report's own: with 40,000 pages and a maximum of 500, pages
    // 0 to 499 are written; a non-numeric maximum reads as 0, so no page is written.
    const int pages = std::min(prepared.report.pageCount(), std::atoi(argv[5]));
    for (int p = 0; p < pages; ++p)
        job.pages.push_back(p);
    job.fileName = QString::fromLocal8Bit(argv[4]);
    job.title = QStringLiteral("Ventas por canal");
    job.options = withDefaults(*format, {});
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = cpuSeconds();
    format->write(job);
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    // ms_per_page uses CPU time, not wall time, and prints 0 when no page was written, which
    // avoids dividing by zero.
    std::printf("rows %lld\npages %d\nwrite_s %.3f\nwrite_cpu_s %.3f\nms_per_page %.3f\n"
                "peak_before_mb %.1f\npeak_mb %.1f\ngrowth_mb %.1f\n",
        static_cast<long long>(sales.rowCount()), pages, wall, cpu, pages ? 1000 * cpu / pages : 0.0,
        before / 1024.0, peakKilobytes() / 1024.0, (peakKilobytes() - before) / 1024.0);
    return 0;
}
