// The batch command's files from the demo databases, read back by real readers; the window's
// defaults; the exit codes of what cannot be done; the same PDF as the preview's export.
#include "batch_fixture.h"

#include "ansi.h"
#include "clock.h"
#include "demo_installation.h"
#include "dialogs.h"
#include "engine.h"
#include "export_format.h"
#include "pdf_format.h"
#include "preview_window.h"
#include "sales_report.h"
#include "tfdm.h"
#include "tfresumen.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHashSeed>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <iostream>

namespace quelvar::testing {
namespace {

    using OutputsTest = BatchTest;

    // Text files in UTF-8 or, as the suite writes them, in Windows-1252.
    QString textOf(const QByteArray& bytes)
    {
        // A strict UTF-8 decode first; any invalid byte, such as a lone Windows-1252 ñ, makes the
        // whole text fall back to fromAnsi.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        return utf8.hasError() ? fromAnsi(bytes) : text;
    }

    // LibreOffice counts as present only when soffice is found on PATH.
    bool haveLibreOffice() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

    // One LibreOffice start converts them all into `outDir`.
    void convert(const QStringList& files, const QString& format, const QString& outDir)
    {
        // A fresh profile per call keeps a user's own LibreOffice profile out of it, and the
        // folder is removed when profile leaves scope.
        QTemporaryDir profile;
        QProcess p;
        p.start(QStringLiteral("soffice"),
            QStringList { QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                QStringLiteral("--outdir"), outDir }
                + files);
        // Ten minutes; a failed conversion shows up later as a missing converted file.
        EXPECT_TRUE(p.waitForFinished(600000));
    }

    QStringList nonEmptyLines(const QString& text)
    {
        QStringList lines = text.split(QChar(u'\n'));
        // Blank and whitespace-only lines go, so counts are title plus rows whatever the line
        // endings.
        lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
        return lines;
    }

    // One run per export format, then the five row formats, each read back by a reader that does
    // not share the program's code.
    TEST_F(OutputsTest, EveryFormatFromTheDemoDatabaseWithoutADisplay)
    {
        // No display and a platform that would need one: the program takes the offscreen one itself.
        QProcessEnvironment env = environment();
        // xcb with no display at all would fail to start, so exit 0 and an empty stderr show that
        // the program changed platform itself.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));

        // Preconditions from SetUpTestSuite; without them the checks below would pass on nothing.
        ASSERT_GT(rows().count, 0);
        ASSERT_FALSE(rows().clientWithEnye.isEmpty());
        const QString company = QString::fromUtf16(demo::FirstCompanyName);
        // The company name, the printing user, the ñ client and every channel name; used on PDF,
        // on the plain-text formats and on the office files after conversion.
        const auto expectListing = [&](const QString& text, const QString& id) {
            SCOPED_TRACE(id.toStdString());
            EXPECT_TRUE(text.contains(company)) << text.left(2000).toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Impreso por:ANA")));
            EXPECT_TRUE(text.contains(rows().clientWithEnye));
            for (const QString& channel : rows().channels)
                EXPECT_TRUE(text.contains(channel)) << channel.toStdString();
        };

        QStringList office;
        for (const report::ExportFormat* format : report::exportFormats()) {
            // Names built from id and extension, e.g. listado-pdf.pdf, so no two formats share a
            // file.
            const QString file
                = outPath(QStringLiteral("listado-") + format->id() + u'.' + format->extension());
            const BatchResult r = run(demoArguments()
                    + QStringList { QStringLiteral("--formato"), format->id(), QStringLiteral("--salida"),
                        file },
                env);
            EXPECT_EQ(r.exitCode, 0) << format->id().toStdString() << ": " << r.err.toStdString();
            // Nobody watches: no progress, nothing to say.
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            // PDF is read with pdftotext, prn, txt and csv as text, and anything else is kept for
            // LibreOffice.
            if (format->id() == u"pdf")
                expectListing(pdfText(file), format->id());
            else if (format->id() == u"prn" || format->id() == u"txt" || format->id() == u"csv")
                expectListing(textOf(fileBytes(file)), format->id());
            else
                office << file;
        }

        // A run of one row format into filas.<extension>, returning the path for the checks that
        // follow.
        const auto rowsFile = [&](const char* kind, const char* extension) {
            const QString file = outPath(QStringLiteral("filas.") + QString::fromLatin1(extension));
            const BatchResult r = run(demoArguments()
                    + QStringList { QStringLiteral("--formato"), QString::fromLatin1(kind),
                        QStringLiteral("--salida"), file },
                env);
            EXPECT_EQ(r.exitCode, 0) << kind << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            return file;
        };
        // A title line and one line per row.
        const QString text = textOf(fileBytes(rowsFile("datos-txt", "txt")));
        // Plus one for the title line.
        EXPECT_EQ(nonEmptyLines(text).size(), rows().count + 1);
        // The title line is the tab-separated list that exportGridFields() returns.
        EXPECT_EQ(nonEmptyLines(text).value(0).trimmed().split(u'\t'), exportGridFields());
        EXPECT_TRUE(text.contains(rows().clientWithEnye));
        const QString csv = textOf(fileBytes(rowsFile("datos-csv", "csv")));
        EXPECT_EQ(nonEmptyLines(csv).size(), rows().count + 1);
        EXPECT_TRUE(csv.contains(rows().clientWithEnye));
        const QString html = textOf(fileBytes(rowsFile("datos-html", "htm")));
        // One <tr per row plus the header row, in either case.
        EXPECT_EQ(html.count(QStringLiteral("<tr"), Qt::CaseInsensitive), rows().count + 1);
        const QByteArray rtf = fileBytes(rowsFile("datos-rtf", "rtf"));
        // Counts the RTF control word \row in the raw bytes: one per row plus the header row.
        EXPECT_EQ(rtf.count("\\row"), rows().count + 1);
        const QString xls = rowsFile("datos-xls", "xls");

        // The office and xls checks need LibreOffice, and a missing one is reported without
        // failing the test.
        if (!haveLibreOffice()) {
            std::cout << "[ SKIPPED  ] no LibreOffice to read " << office.join(u' ').toStdString() << " and "
                      << xls.toStdString() << '\n';
            return;
        }
        const QString converted = outPath(QStringLiteral("convertidos"));
        QDir().mkpath(converted);
        // All office files go through one LibreOffice start, and each comes out as its complete
        // base name plus .pdf.
        convert(office, QStringLiteral("pdf"), converted);
        for (const QString& file : office)
            expectListing(
                pdfText(converted + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".pdf")),
                QFileInfo(file).suffix());
        // filas.xls becomes converted/filas.csv.
        convert({ xls }, QStringLiteral("csv"), converted);
        const QString sheet = textOf(fileBytes(converted + QStringLiteral("/filas.csv")));
        EXPECT_EQ(nonEmptyLines(sheet).size(), rows().count + 1);
        EXPECT_TRUE(sheet.contains(rows().clientWithEnye));
    }

    // The channels-by-day template chosen with --plantilla, read back as PDF text and as the xlsx
    // cells' numbers.
    TEST_F(OutputsTest, TheChannelsByDayTemplateByNameWithItsAmountsAsNumbers)
    {
        const auto write = [&](const QString& format) {
            const QString file = outPath(QStringLiteral("canalxdia.") + format);
            const BatchResult r = run(demoArguments()
                + QStringList { QStringLiteral("--plantilla"), QStringLiteral("ventascanalxdia.fr3"),
                    QStringLiteral("--formato"), format, QStringLiteral("--salida"), file });
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            return file;
        };
        const QString text = pdfText(write(QStringLiteral("pdf")));
        EXPECT_TRUE(text.contains(QStringLiteral("Ventas por canal y día"))) << text.left(2000).toStdString();
        for (const QString& channel : rows().channels)
            EXPECT_TRUE(text.contains(channel)) << channel.toStdString();

        // Every amount of the table is a number of its own cell: the cells, the channels' totals and
        // the days' totals each add up to the grand total, the largest of them.
        QProcess unzip;
        // -p prints the matching members to stdout, so every worksheet's XML comes out in one
        // text.
        unzip.start(QStringLiteral("unzip"),
            { QStringLiteral("-p"), write(QStringLiteral("xlsx")), QStringLiteral("xl/worksheets/*.xml") });
        ASSERT_TRUE(unzip.waitForFinished());
        const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
        // Only cells without a t attribute match, so shared-string cells such as names are left
        // out and only numeric values count.
        static const QRegularExpression number(
            QStringLiteral("<c r=\"[A-Z]+[0-9]+\"(?: s=\"[0-9]+\")?><v>([^<]+)</v>"));
        qint64 sum = 0, largest = 0;
        int numbers = 0;
        for (auto m = number.globalMatch(sheet); m.hasNext();) {
            // Whole cents, rounded, so that sums are exact: 12.34 gives 1234.
            const qint64 cents = qRound64(m.next().captured(1).toDouble() * 100);
            sum += cents;
            largest = std::max(largest, cents);
            ++numbers;
        }
        // More than two numbers per channel: each channel has at least its cells and its total.
        EXPECT_GT(numbers, rows().channels.size() * 2);
        EXPECT_GT(largest, 0);
        // Cells, channel totals and day totals each add up to the grand total G, and G itself is
        // one more cell, so the sum is 4G. With one channel on two days, cells 1 and 2, channel
        // total 3, day totals 1 and 2 and G 3 give 12 = 4 × 3.
        EXPECT_EQ(sum, 4 * largest);
    }

    // Each case runs twice, once with something left out and once with what the window would fill
    // in; the two files must match byte for byte.
    TEST_F(OutputsTest, WhatIsLeftOutIsWhatTheWindowWouldUse)
    {
        const QDate today = QDate::currentDate();
        const DateRange month = monthOf(today);
        // The d/MM/yyyy form, the second way of writing a date that the program must read.
        const QString shortStart = month.start.toString(QStringLiteral("d/MM/yyyy"));
        struct Case {
            QStringList given;
            QStringList meant;
        };
        const Case cases[] = {
            // The current month, every channel.
            { {},
                { "--fecha-inicial", month.start.toString(Qt::ISODate), "--fecha-final",
                    month.end.toString(Qt::ISODate), "--desde", "0", "--hasta", "999999" } },
            // A start channel alone is that one channel; an end alone starts at 0.
            { { "--desde", "3" }, { "--desde", "3", "--hasta", "3" } },
            { { "--hasta", "2" }, { "--desde", "0", "--hasta", "2" } },
            // A start date alone runs to the end of the current month, in either way of writing it.
            { { "--fecha-inicial", shortStart }, { "--fecha-inicial", month.start.toString(Qt::ISODate) } },
        };
        // No demoArguments here, so the dates come from the cases or from the defaults.
        const QStringList common { QStringLiteral("--cia"), QStringLiteral("001"),
            QStringLiteral("--usuario"), QStringLiteral("ANA"), QStringLiteral("--formato"),
            QStringLiteral("datos-txt"), QStringLiteral("--salida") };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.given.join(u' ').toStdString());
            const BatchResult given
                = run(common + QStringList { outPath(QStringLiteral("dado.txt")) } + c.given);
            const BatchResult meant
                = run(common + QStringList { outPath(QStringLiteral("visto.txt")) } + c.meant);
            ASSERT_EQ(given.exitCode, 0) << given.err.toStdString();
            ASSERT_EQ(meant.exitCode, 0) << meant.err.toStdString();
            const QByteArray bytes = fileBytes(outPath(QStringLiteral("dado.txt")));
            EXPECT_EQ(bytes, fileBytes(outPath(QStringLiteral("visto.txt"))));
            // Fewer rows than the whole demo period: the defaults narrowed something.
            EXPECT_LT(nonEmptyLines(textOf(bytes)).size(), rows().count + 1);
            EXPECT_GT(nonEmptyLines(textOf(bytes)).size(), 1);
        }
    }

    // Each case must end with its own exit code and message, print nothing on stdout, and leave an
    // existing output file untouched.
    TEST_F(OutputsTest, ExitCodesForWhatCannotBeDone)
    {
        const QString empty = outPath(QStringLiteral("instalacion-vacia"));
        QDir().mkpath(empty);
        const QString broken = outPath(QStringLiteral("instalacion-rota"));
        // The broken installation holds a template file with an unclosed element, and no detail
        // template.
        QDir().mkpath(broken + QStringLiteral("/Facturacion/Reportes"));
        QFile garbage(broken + QStringLiteral("/Facturacion/Reportes/ventascanal.fr3"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write("<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"Page1\"><sin cerrar");
        garbage.close();
        // Its content is checked after every case, whatever stopped the run.
        const QString previous = outPath(QStringLiteral("anterior.pdf"));
        QFile existing(previous);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("bytes de antes");
        existing.close();

        QProcessEnvironment noRegistry = environment();
        // The registry path names a file that does not exist.
        noRegistry.insert(QStringLiteral("QUELVAR_REGISTRY"), outPath(QStringLiteral("no-existe.reg")));
        struct Case {
            const char* what;
            QStringList arguments;
            QProcessEnvironment env;
            int exitCode;
            QString message;
        };
        // The shared installation's path, given as --servidor to the cases that need the database
        // but not the template.
        const QString server = installation();
        const Case cases[] = {
            { "no rows",
                { "--desde", "900000", "--hasta", "900001", "--formato", "pdf", "--salida", previous },
                environment(), 1, "ventas-canal: No hay datos que cumplan con los rangos indicados.\n" },
            { "no database for the company", { "--cia", "777", "--formato", "pdf", "--salida", previous },
                environment(), 3,
                "No se pudo conectar a la base de datos " + server + "/datos/777/quelvar.fdb: " },
            { "missing template",
                { "--instalacion", empty, "--servidor", server, "--formato", "pdf", "--salida", previous },
                environment(), 4,
                "No se encontró la plantilla del reporte " + empty
                    + "\\Facturacion\\Reportes\\ventascanal.fr3" },
            { "missing detail template",
                { "--instalacion", broken, "--servidor", server, "--detalle", "--formato", "odt", "--salida",
                    previous },
                environment(), 4, "ventascanaldet.fr3" },
            { "unreadable template",
                { "--instalacion", broken, "--servidor", server, "--formato", "pdf", "--salida", previous },
                environment(), 4, broken + "\\Facturacion\\Reportes\\ventascanal.fr3" },
            { "missing named template",
                { "--instalacion", empty, "--servidor", server, "--plantilla", "otra.fr3", "--formato", "pdf",
                    "--salida", previous },
                environment(), 4,
                "No se encontró la plantilla del reporte " + empty + "\\Facturacion\\Reportes\\otra.fr3" },
            { "output folder missing", { "--formato", "pdf", "--salida", outPath("no-existe/ventas.pdf") },
                environment(), 4, "la carpeta " + outPath("no-existe") + " no existe" },
            { "output is a folder", { "--formato", "datos-csv", "--salida", outPath("instalacion-vacia") },
                environment(), 4, "es una carpeta" },
            { "no registry and no server", { "--formato", "datos-csv", "--salida", previous }, noRegistry, 2,
                installationKeyMissing() },
            { "no registry and no installation for the template",
                { "--servidor", server, "--formato", "pdf", "--salida", previous }, noRegistry, 4,
                installationKeyMissing() },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            QStringList arguments = c.arguments;
            // Cases that bring --cia get only the user added, so their own company is used; the
            // others get the full demo arguments.
            if (!arguments.contains(QStringLiteral("--cia")))
                arguments = demoArguments() + arguments;
            else
                arguments = QStringList { QStringLiteral("--usuario"), QStringLiteral("ANA") } + arguments;
            const BatchResult r = run(arguments, c.env);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty());
            // Whatever stops the run leaves the file that was there as it was.
            EXPECT_EQ(fileBytes(previous), "bytes de antes");
        }
        // The missing output folder is never created by a run.
        EXPECT_FALSE(QFile::exists(outPath(QStringLiteral("no-existe"))));
    }

    // A missing template only matters for the listing, and a company without a name gives a
    // warning but not a failure.
    TEST_F(OutputsTest, WhatTheWindowOnlyShowsIsSaidOrDoesNotMatter)
    {
        // The rows need no template: a missing one stops only the listing.
        const QString empty = outPath(QStringLiteral("instalacion-vacia"));
        QDir().mkpath(empty);
        const BatchResult rowsOnly = run(demoArguments()
            + QStringList { QStringLiteral("--instalacion"), empty, QStringLiteral("--servidor"),
                installation(), QStringLiteral("--formato"), QStringLiteral("datos-csv"),
                QStringLiteral("--salida"), outPath(QStringLiteral("filas.csv")) });
        EXPECT_EQ(rowsOnly.exitCode, 0) << rowsOnly.err.toStdString();
        EXPECT_TRUE(rowsOnly.err.isEmpty()) << rowsOnly.err.toStdString();

        // Company 002 keeps no name: the listing is written without it, and the warning says why.
        QStringList arguments = demoArguments();
        // Index 1 is the value after --cia.
        arguments[1] = QStringLiteral("002");
        const BatchResult nameless = run(arguments
            + QStringList { QStringLiteral("--formato"), QStringLiteral("pdf"), QStringLiteral("--salida"),
                outPath(QStringLiteral("sin-nombre.pdf")) });
        EXPECT_EQ(nameless.exitCode, 0) << nameless.err.toStdString();
        // The whole of stderr: the warning line and nothing else.
        EXPECT_EQ(nameless.err, "ventas-canal: aviso: No se encontró la configuración NOMBRE COMPAÑIA\n");
        EXPECT_TRUE(
            pdfText(outPath(QStringLiteral("sin-nombre.pdf"))).contains(QStringLiteral("Impreso por:ANA")));
    }

    // Needs script(1) to give the program a terminal, and skips without it.
    TEST_F(OutputsTest, ProgressAndThePasswordQuestionOnlyOnATerminal)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            GTEST_SKIP() << "no script(1) to give the program a terminal";
        const QString file = outPath(QStringLiteral("listado.pdf"));
        const QStringList arguments = demoArguments()
            + QStringList { QStringLiteral("--formato"), QStringLiteral("pdf"), QStringLiteral("--salida"),
                  file };
        // QUELVAR_CLAVE is set, so no question is asked, but the progress and the written line
        // show on the terminal.
        const BatchResult shown = runOnTerminal(arguments);
        EXPECT_EQ(shown.exitCode, 0) << shown.out.toStdString();
        EXPECT_TRUE(shown.out.contains(QStringLiteral("Conectando a la base de datos 001 ...")))
            << shown.out.toStdString();
        EXPECT_TRUE(shown.out.contains(QStringLiteral("ventas-canal: escrito ") + file))
            << shown.out.toStdString();

        // Typed at the question, never echoed.
        QProcessEnvironment env = environment();
        // Without the password in the environment the program must ask, and kPassword is typed at
        // the question; finished() fails the test if it was echoed.
        env.remove(QStringLiteral("QUELVAR_CLAVE"));
        // Removed so that its existence afterwards shows this run wrote it.
        QFile::remove(file);
        const BatchResult asked = runOnTerminal(arguments, env, kPassword);
        EXPECT_EQ(asked.exitCode, 0) << asked.out.toStdString();
        EXPECT_TRUE(asked.out.contains(QStringLiteral("Contraseña de ANA para la compañía 001: ")))
            << asked.out.toStdString();
        EXPECT_TRUE(QFile::exists(file));
    }

    // Skipped without a real server; the fixture's password is not the server's.
    TEST_F(OutputsTest, ThroughTheServerTheWrongPasswordIsADatabaseError)
    {
        const QString host = qEnvironmentVariable("QUELVAR_TEST_SERVER");
        if (host.isEmpty())
            GTEST_SKIP() << "no Firebird server given in QUELVAR_TEST_SERVER";
        const QString file = outPath(QStringLiteral("filas.csv"));
        const QStringList arguments { QStringLiteral("--servidor"), host + u':' + installation(),
            QStringLiteral("--cia"), QStringLiteral("001"), QStringLiteral("--usuario"),
            qEnvironmentVariable("QUELVAR_TEST_USER"), QStringLiteral("--fecha-inicial"),
            firstDay().toString(Qt::ISODate), QStringLiteral("--fecha-final"),
            lastDay().toString(Qt::ISODate), QStringLiteral("--formato"), QStringLiteral("datos-csv"),
            QStringLiteral("--salida"), file };
        // QUELVAR_CLAVE holds a password the server refuses.
        const BatchResult refused = run(arguments);
        // A refused login counts as a database error, code 3, and no file is written.
        EXPECT_EQ(refused.exitCode, 3);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("No se pudo conectar a la base de datos ") + host))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("password"), Qt::CaseInsensitive))
            << refused.err.toStdString();
        EXPECT_FALSE(QFile::exists(file));

        // A password file comes before the environment.
        QFile secret(outPath(QStringLiteral("clave")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write(qgetenv("QUELVAR_TEST_PASSWORD") + "\n");
        secret.close();
        // Readable and writable by the owner only.
        secret.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Same arguments as the refused run plus the file, so the file alone explains the success.
        const BatchResult taken
            = run(arguments + QStringList { QStringLiteral("--clave-archivo"), secret.fileName() });
        EXPECT_EQ(taken.exitCode, 0) << taken.err.toStdString();
        EXPECT_TRUE(taken.err.isEmpty()) << taken.err.toStdString();
        // Every demo row plus the title line.
        EXPECT_EQ(nonEmptyLines(textOf(fileBytes(file))).size(), rows().count + 1);
    }

    // The window's road to the preview, whose PDF export writes what the preview shows.
    class PreviewToPdf final : public Dialogs {
    public:
        // Dialogs for the window in this test. On a preview it records the export menu and writes
        // every page to PDF with default options; messages and errors are only collected.
        explicit PreviewToPdf(QString fileName)
            : m_fileName(std::move(fileName))
        {
        }
        void message(const QString& text) override { messages << text; }
        void error(const QString&, const QString& text) override { messages << text; }
        void preview(report::ReportComponent&, report::PreparedReport report,
            const report::PreviewHooks& hooks) override
        {
            // Cleared so that menu holds only the last preview's filters.
            menu.clear();
            for (const report::ExportFilter* filter : hooks.filters)
                menu << filter->menuText();
            // The preview prepares every page before an export.
            report::continuePreparation(report);
            const report::PdfFormat pdf;
            report::ExportJob job;
            job.report = &report;
            // Every page, in order, from 0 to pageCount()-1.
            for (int p = 0; p < report.pageCount(); ++p)
                job.pages.push_back(p);
            job.fileName = m_fileName;
            job.title = hooks.reportName;
            // PdfFormat's defaults with no option overridden.
            job.options = report::withDefaults(pdf, {});
            written = pdf.write(job);
        }
        // Design is refused and no save choice is ever given.
        bool design(report::ReportComponent&, const Dataset*) override { return false; }
        std::optional<SaveChoice> saveFile(const QString&, const QString&, int) override
        {
            return std::nullopt;
        }

        QStringList messages;
        QStringList menu;
        bool written = false;

    private:
        QString m_fileName;
    };

    // The batch PDF must equal, apart from its creation date, what the window's preview exports
    // with the same arguments.
    TEST_F(OutputsTest, ThePdfIsThePreviewsPdfExport)
    {
        // The window runs in this process, so the registry is set in this process's own
        // environment.
        qputenv("QUELVAR_REGISTRY", QFile::encodeName(installation() + QStringLiteral("/registro.reg")));
        const QString batchFile = outPath(QStringLiteral("programa.pdf"));
        const QString windowFile = outPath(QStringLiteral("ventana.pdf"));
        const QStringList extra { QStringLiteral("--titulo"), QStringLiteral("Ventas del trimestre"),
            QStringLiteral("--desde"), QStringLiteral("2"), QStringLiteral("--hasta"), QStringLiteral("5"),
            QStringLiteral("--formato"), QStringLiteral("pdf"), QStringLiteral("--salida"), batchFile };
        // Qt writes the embedded fonts in the order of a hash salted anew in every process; with the
        // same fixed salt in both writers the order is the same.
        QHashSeed::setDeterministicGlobalSeed();
        // Restores a random seed when the test leaves, even through an ASSERT.
        const auto salted = qScopeGuard([] { QHashSeed::resetRandomGlobalSeed(); });
        QProcessEnvironment env = environment();
        // QT_HASH_SEED=0 gives the child the same fixed seed as this process.
        env.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
        // The footer prints the minute of the run: both runs start early in a minute, and a pair that
        // straddles one all the same is tried again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Past second 40 it sleeps into the next minute: at second 50, (61 - 50) × 1000 =
            // 11000 ms, i.e. one second after the minute turns.
            if (const int second = QTime::currentTime().second(); second > 40)
                QThread::msleep((61 - second) * 1000);
            // The minute is taken before the batch run and compared after the window run.
            const QString minute = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));
            const BatchResult r = run(demoArguments() + extra, env);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            {
                // The block destroys the window objects before the files are compared.
                Tfdm fdm;
                PreviewToPdf dialogs(windowFile);
                SystemClock clock;
                TfResumen window(fdm, { QStringLiteral("resumen-ventas-canal") }, dialogs, clock);
                window.Tusua->setText(QStringLiteral("ANA"));
                window.TClave->setText(kPassword);
                window.Cia->setText(QStringLiteral("001"));
                // Called the way leaving the company field would call it, after the company code
                // is set.
                window.CiaExit(&window);
                window.EFecIni->setDate(firstDay());
                window.EFecfin->setDate(lastDay());
                window.Desde->setText(QStringLiteral("2"));
                window.Hasta->setText(QStringLiteral("5"));
                window.Tit->setText(QStringLiteral("Ventas del trimestre"));
                // Starts the path that ends in dialogs.preview, as the ASSERT on written shows.
                window.SpeedButton3Click(&window);
                ASSERT_TRUE(dialogs.written) << dialogs.messages.join(u'\n').toStdString();
                EXPECT_TRUE(dialogs.menu.contains(QStringLiteral("Archivo PDF...")));
            }
            // A pair that straddled a minute is not compared but tried again.
            if (QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm")) != minute)
                continue;
            const QByteArray batchPdf = fileBytes(batchFile);
            EXPECT_TRUE(pdfText(batchFile).contains(QStringLiteral("Ventas del trimestre")));
            EXPECT_EQ(withoutCreationDate(batchPdf), withoutCreationDate(fileBytes(windowFile)));
            // The PDF must hold a creation date at all, or the equality above would not show that
            // it was removed.
            EXPECT_NE(withoutCreationDate(batchPdf), batchPdf);
            return;
        }
        // Reached only when all three attempts straddled a minute.
        FAIL() << "every attempt straddled a minute";
    }

} // namespace
} // namespace quelvar::testing
