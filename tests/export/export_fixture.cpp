/*
 * Builds the sales listing that the export tests write, plus helpers that run outside programs and
 * read files back. rowsOf makes sale rows whose amounts add up to the grand total. exportListing
 * turns those rows into a dataset and prepares the listing report once per row count, and
 * exportJob points a job at that cached report over all its pages. runTool, haveTool and
 * convertWithLibreOffice start external programs, while existingTarget and fileBytes create and
 * read back a file that a failed export must leave alone.
 */
#include "export_fixture.h"

#include "engine.h"
#include "listing.h"
#include "sales_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

namespace quelvar::testing {

namespace {

    std::vector<Sale> rowsOf(int rows)
    {
        // Amounts in cents add up to the grand total exactly: all but the last row take 100.00
        // of TOTAL, the last takes the rest.
        const qint64 grand = qint64(ExportListing::kGrandTotal * 100 + 0.5);
        std::vector<Sale> sales;
        for (int n = 1; n <= rows; ++n) {
            // With 60 rows, rows 1 to 59 take 10000 cents each and row 60 takes 123456789 - 590000
            // = 122866789 cents, printed as "1228667.89".
            const qint64 cents = n < rows ? 10000 : grand - qint64(rows - 1) * 10000;
            const QString total
                = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
            Sale s;
            // The first rows/2 rows go to channel 3 and the rest to channel 7; with 60 rows that
            // is rows 1 to 30 and 31 to 60.
            s.codcan = n <= rows / 2 ? 3 : 7;
            s.nomcan = QString::fromUtf8(ExportListing::kChannels[s.codcan == 3 ? 0 : 1]);
            s.nombre
                = n == 2 ? QString::fromUtf8(ExportListing::kClient) : QStringLiteral("Cliente %1").arg(n);
            s.subtotal = total;
            s.iva = QStringLiteral("0.00");
            s.total = total;
            s.numero = QStringLiteral("%1").arg(n, 6, 10, QChar(u'0'));
            // Dates cycle over 28 consecutive days, so rows n and n + 28 share a date.
            s.fecdoc = QDate(2011, 5, 1).addDays(n % 28);
            sales.push_back(s);
        }
        return sales;
    }

} // namespace

const ExportListing& exportListing(int rows)
{
    // Cached for the whole run, one entry per row count. std::map never moves its elements on
    // insertion, so references handed out earlier stay valid.
    static std::map<int, ExportListing> listings;
    auto found = listings.find(rows);
    if (found != listings.end())
        return found->second;
    ExportListing& l = listings[rows];
    l.sales = salesDataset(rowsOf(rows));
    report::ReportDefinition listing = report::salesListing();
    report::setText(*report::findTextObject(listing, u"NomCia"), u"Compañía Comercializadora Andina S.A.S.");
    report::PrepareOptions options;
    options.locale = QLocale(QLocale::Spanish, QLocale::Colombia);
    options.start = QDateTime(QDate(2011, 6, 1), QTime(14, 5, 9));
    // The cached entry keeps ownership of the dataset, and the report receives it as a raw pointer
    // under the name "frxDBDataset1". The fixed locale and start time keep the printed numbers and
    // dates the same on every run.
    l.report = report::prepareReport(listing, { { QStringLiteral("frxDBDataset1"), l.sales.get() } }, options)
                   .report;
    return l;
}

report::ExportJob exportJob(const report::ExportFormat& format, const QString& fileName, int rows)
{
    report::ExportJob job;
    job.report = &exportListing(rows).report;
    for (int p = 0; p < job.report->pageCount(); ++p)
        job.pages.push_back(p);
    job.fileName = fileName;
    job.title = QStringLiteral("Ventas por canal");
    job.options = report::withDefaults(format, {});
    return job;
}

QString runTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess p;
    p.start(program, arguments);
    // A timeout, or a program that cannot start, gives an empty string; a nonzero exit status
    // still returns whatever the program printed.
    if (!p.waitForFinished(timeoutMs))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool haveTool(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

QString convertWithLibreOffice(const QString& path, const QString& format, const QString& outDir)
{
    // A profile of its own, so that a LibreOffice the user has open does not take the job.
    QTemporaryDir profile;
    QProcess p;
    p.start(QStringLiteral("soffice"),
        { QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
            QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir, path });
    // Allows up to three minutes, and treats a nonzero exit status the same as a timeout.
    if (!p.waitForFinished(180000) || p.exitCode() != 0)
        return {};
    // The extension is the part of the format before its first colon, so "txt:Text (encoded):UTF8"
    // applied to ventas.odt is expected to produce ventas.txt in outDir.
    const QString converted
        = QDir(outDir).filePath(QFileInfo(path).completeBaseName() + u'.' + format.section(u':', 0, 0));
    return QFile::exists(converted) ? converted : QString();
}

QString existingTarget(const QString& dir, const report::ExportFormat& format)
{
    const QString path = QDir(dir).filePath(QStringLiteral("ventas.") + format.extension());
    QFile old(path);
    // Open or write failure gives an empty path, which callers check with ASSERT_FALSE before they
    // export.
    if (!old.open(QIODevice::WriteOnly) || old.write("lo que había") < 0)
        return {};
    return path;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // An unreadable file and an empty file both give empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace quelvar::testing
