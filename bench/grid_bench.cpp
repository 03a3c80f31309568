// Opens the sales record over a company database and exports every row as text and as CSV,
// printing each export's time against the open's and the peak memory before and after the exports.
// Times are CPU seconds of the process (user and system, so the writing too), steadier than wall
// time on a shared machine; wall times are printed beside them.
#include "bench_common.h"
#include "dataset.h"
#include "grid.h"
#include "sales_query.h"
#include "tfdm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <clocale>
#include <cstdio>

namespace {

struct Times {
    double cpu = 0;
    double wall = 0;
};

template <typename Work> Times measure(Work&& work)
{
    QElapsedTimer timer;
    timer.start();
    const double before = cpuSeconds();
    work();
    return { cpuSeconds() - before, double(timer.nsecsElapsed()) / 1e9 };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the figures are read by scripts
    if (argc != 4) {
        std::fprintf(stderr, "uso: grid_bench BASE.fdb \"select ...\" CARPETA_SALIDA\n");
        return 2;
    }
    quelvar::Tfdm fdm;
    quelvar::Dataset sales(quelvar::salesRecordFields());
    prepareSales(fdm, sales, argv[1], argv[2]);
    const Times open = measure([&] { sales.open(fdm.Quelvar); });
    const double openPeak = double(peakKilobytes()) / 1024.0;

    QStringList fields;
    for (const quelvar::FieldDef& f : quelvar::salesRecordFields())
        fields << f.name;
    quelvar::grid::Grid grid(QStringLiteral("DBGridEh1"), sales, fields);
    grid.selectAll();
    const QString folder = QString::fromLocal8Bit(argv[3]);
    // Each export at its best of three, the least disturbed run.
    auto best = [&](quelvar::grid::FileKind kind, const QString& name) {
        Times fastest;
        for (int i = 0; i < 3; ++i) {
            const Times t = measure([&] { quelvar::grid::save(grid, kind, folder + u'/' + name); });
            if (i == 0 || t.cpu < fastest.cpu)
                fastest = t;
        }
        QFile::remove(folder + u'/' + name);
        return fastest;
    };
    const Times text = best(quelvar::grid::FileKind::Text, QStringLiteral("VtasxVNDG.txt"));
    const Times csv = best(quelvar::grid::FileKind::Csv, QStringLiteral("VtasxVNDG.csv"));
    const double peak = double(peakKilobytes()) / 1024.0;
    std::printf("rows %lld\nopen_cpu_s %.3f\nopen_s %.3f\ntxt_cpu_s %.3f\ntxt_s %.3f\ncsv_cpu_s %.3f\n"
                "csv_s %.3f\ntxt_vs_open %.3f\ncsv_vs_open %.3f\nopen_peak_mb %.1f\npeak_mb %.1f\n"
                "export_growth_mb %.1f\n",
        static_cast<long long>(sales.rowCount()), open.cpu, open.wall, text.cpu, text.wall, csv.cpu, csv.wall,
        text.cpu / open.cpu, csv.cpu / open.cpu, openPeak, peak, peak - openPeak);
    return 0;
}
