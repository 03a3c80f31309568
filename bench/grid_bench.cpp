// Opens the sales record over a company database and exports every row as text and as CSV,
// printing each export's time against the open and the peak memory before and after the exports.
#include "dataset.h"
#include "grid.h"
#include "peak_memory.h"
#include "sales_query.h"
#include "tfdm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <clocale>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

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
    fdm.Quelvar.params().setValue(QStringLiteral("Database"), QString::fromLocal8Bit(argv[1]));
    fdm.Quelvar.open();
    quelvar::Dataset sales(quelvar::salesRecordFields());
    sales.setCommandText(QString::fromLocal8Bit(argv[2]));
    QElapsedTimer timer;
    timer.start();
    sales.open(fdm.Quelvar);
    const double open = seconds(timer);
    const double openPeak = double(peakKilobytes()) / 1024.0;

    QStringList fields;
    for (const quelvar::FieldDef& f : quelvar::salesRecordFields())
        fields << f.name;
    quelvar::grid::Grid grid(QStringLiteral("DBGridEh1"), sales, fields);
    grid.selectAll();
    const QString folder = QString::fromLocal8Bit(argv[3]);
    // Each export at its best of three, the least disturbed run.
    auto best = [&](quelvar::grid::FileKind kind, const QString& name) {
        double fastest = 0;
        for (int i = 0; i < 3; ++i) {
            timer.restart();
            quelvar::grid::save(grid, kind, folder + u'/' + name);
            const double s = seconds(timer);
            fastest = i == 0 ? s : std::min(fastest, s);
        }
        QFile::remove(folder + u'/' + name);
        return fastest;
    };
    const double text = best(quelvar::grid::FileKind::Text, QStringLiteral("VtasxVNDG.txt"));
    const double csv = best(quelvar::grid::FileKind::Csv, QStringLiteral("VtasxVNDG.csv"));
    const double peak = double(peakKilobytes()) / 1024.0;
    std::printf("rows %lld\nopen_s %.3f\ntxt_s %.3f\ncsv_s %.3f\ntxt_vs_open %.3f\ncsv_vs_open %.3f\n"
                "open_peak_mb %.1f\npeak_mb %.1f\nexport_growth_mb %.1f\n",
        static_cast<long long>(sales.rowCount()), open, text, csv, text / open, csv / open, openPeak, peak,
        peak - openPeak);
    return 0;
}
