// The command line: help, version, the manual page, and every way of getting it wrong, answered
// with exit code 2 before any database is asked.
#include "batch_fixture.h"

#include "export_format.h"

#include <QFile>
#include <QRegularExpression>

namespace quelvar::testing {
namespace {

    using ArgumentsTest = BatchTest;

    // Help and version both exit 0 with nothing on standard error. The help must list each
    // registered export format as an indented entry and name the data formats, with every line at
    // most 80 characters long. An -h after an unknown option still gives the same help text.
    TEST_F(ArgumentsTest, HelpAndVersionOnStandardOutput)
    {
        const BatchResult help = run({ QStringLiteral("--help") });
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
        // Every listing format of the registry is offered the moment it is registered.
        for (const report::ExportFormat* format : report::exportFormats())
            EXPECT_TRUE(help.out.contains(QStringLiteral("\n  ") + format->id() + u' '))
                << format->id().toStdString();
        // These data formats are checked by name, whatever the registry holds.
        for (const char* id : { "datos-txt", "datos-csv", "datos-html", "datos-rtf", "datos-xls" })
            EXPECT_TRUE(help.out.contains(QString::fromLatin1(id))) << id;
        // Splitting on newlines checks the width of every line, the last one included.
        for (const QString& line : help.out.split(u'\n'))
            EXPECT_LE(line.size(), 80) << line.toStdString();
        // --help wins over anything else on the line, even a mistake.
        EXPECT_EQ(run({ QStringLiteral("--no-existe"), QStringLiteral("-h") }).out, help.out);

        const BatchResult version = run({ QStringLiteral("--version") });
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_TRUE(version.out.startsWith(QStringLiteral("ventas-canal "))) << version.out.toStdString();
    }

    TEST_F(ArgumentsTest, ManualPageHoldsEveryOptionOfTheHelp)
    {
        // The manual page's path comes from the build. Every long option the help lists at the
        // start of an indented line must appear after .B or .BI, and every export format must end
        // a .B line.
        QFile manual(QStringLiteral(QUELVAR_BATCH_MANUAL));
        ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
        QString page = QString::fromUtf8(manual.readAll());
        // The page escapes hyphens as \-; unescaping them lets option names compare literally.
        page.replace(QStringLiteral("\\-"), QStringLiteral("-"));
        EXPECT_TRUE(page.startsWith(QStringLiteral(".\\\" -*- coding: UTF-8 -*-")));
        const QString help = run({ QStringLiteral("--help") }).out;
        // Matches an option at the start of a help line indented by two spaces, such as "  --cia";
        // MultilineOption makes ^ match after every newline.
        static const QRegularExpression option(
            QStringLiteral("^  (--[a-z-]+)"), QRegularExpression::MultilineOption);
        int options = 0;
        // options is advanced by the loop's increment once per match.
        for (auto m = option.globalMatch(help); m.hasNext(); ++options) {
            const QString name = m.next().captured(1);
            EXPECT_TRUE(
                page.contains(QStringLiteral(".BI \"") + name) || page.contains(QStringLiteral(".B ") + name))
                << name.toStdString();
        }
        // Guards against the pattern matching almost nothing, which would let the loop pass
        // without checking anything.
        EXPECT_GT(options, 20);
        for (const report::ExportFormat* format : report::exportFormats())
            EXPECT_TRUE(page.contains(QStringLiteral(".B ") + format->id() + u'\n'))
                << format->id().toStdString();
    }

    // Each case must exit 2 and print nothing on standard output, while standard error names its
    // mistake and points to --help. The cases cover missing required options, unknown, valueless
    // or repeated options, folder paths in --plantilla, unknown formats, non-integer channels,
    // impossible dates, dates with a time, a start after the end, and misused mail options.
    TEST_F(ArgumentsTest, MistakesEndWithCodeTwoAndSayWhatIsWrong)
    {
        // Supplies format and output, so that most cases fail only on the single argument they
        // add.
        const QStringList output { QStringLiteral("--formato"), QStringLiteral("pdf"),
            QStringLiteral("--salida"), outPath(QStringLiteral("x.pdf")) };
        // The stray word added to demo is reported as argument 13, so demo holds twelve arguments.
        const QStringList demo = demoArguments() + output;
        struct Case {
            QStringList arguments;
            const char* message;
        };
        const Case cases[] = {
            { {}, "Falta --cia" },
            { { "--cia", "001", "--formato", "pdf", "--salida", "x.pdf" }, "Falta --usuario" },
            { { "--cia", "001", "--usuario", "ANA", "--salida", "x.pdf" }, "Falta --formato" },
            { { "--cia", "001", "--usuario", "ANA", "--formato", "pdf" }, "Falta --salida" },
            { demo + QStringList { "--no-existe" }, "La opción --no-existe no existe" },
            { demo + QStringList { "--titulo" }, "Falta el valor de --titulo" },
            { demo + QStringList { "--detalle=si" }, "La opción --detalle no lleva valor" },
            { demo + QStringList { "--cia", "002" }, "La opción --cia se dio más de una vez" },
            { demo + QStringList { "--plantilla", "../../etc/ventas.fr3" }, "--plantilla lleva el nombre" },
            { demo + QStringList { "--plantilla", "..\\ventas.fr3" }, "--plantilla lleva el nombre" },
            { QStringList { "--cia", "001", "--usuario", "ANA", "--formato", "docx", "--salida", "x" },
                "El formato \"docx\" no existe" },
            { demo + QStringList { "--desde", "1 or 1=1" }, "El canal --desde debe ser un número entero" },
            { demo + QStringList { "--hasta", "" }, "El canal --hasta debe ser un número entero" },
            { QStringList { "--cia", "001", "--usuario", "ANA", "--fecha-inicial", "2011-02-30" } + output,
                "--fecha-inicial \"2011-02-30\" no es una fecha" },
            { QStringList { "--cia", "001", "--usuario", "ANA", "--fecha-final", "31/01/2011 10:00" }
                    + output,
                "--fecha-final \"31/01/2011 10:00\" no es una fecha" },
            { QStringList { "--cia", "001", "--usuario", "ANA", "--fecha-inicial", "2011-02-01",
                  "--fecha-final", "31/01/2011" }
                    + output,
                "La fecha inicial 2011-02-01 es posterior a la final 2011-01-31" },
            // The end of the current month, when no end is given.
            { QStringList { "--cia", "001", "--usuario", "ANA", "--fecha-inicial", "2099-01-01" } + output,
                "La fecha inicial 2099-01-01 es posterior a la final" },
            { QStringList {
                  "--cia", "001", "--usuario", "ANA", "--formato", "pdf", "--enviar", "ana@cliente.com" },
                "Falta --remitente" },
            { QStringList { "--cia", "001", "--usuario", "ANA", "--formato", "pdf", "--enviar",
                  "ana(at)cliente", "--remitente", "v@e.com" },
                "no es una dirección de correo válida" },
            { demo
                    + QStringList { "--enviar", "a@b.com", "--remitente", "v@e.com", "--smtp-puerto",
                        "70000" },
                "--smtp-puerto debe ser un número entre 1 y 65535" },
            { demo + QStringList { "--asunto", "Ventas" }, "--asunto solo sirve con --enviar" },
            { demo + QStringList { "sobra" }, "Sobra el argumento 13" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments.join(u' ').toStdString());
            const BatchResult r = run(c.arguments);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("--help"))) << r.err.toStdString();
        }
        // No case may create the output file, even those whose arguments are otherwise complete.
        EXPECT_FALSE(QFile::exists(outPath(QStringLiteral("x.pdf"))));
    }

    // Each way of putting the password on the line ends with code 2 and no output file: as --clave
    // value, as --clave=, as --password=, as a bare word, or after the valueless --detalle.
    TEST_F(ArgumentsTest, APasswordIsNeverTakenFromTheCommandLineNorRepeated)
    {
        const QStringList output { QStringLiteral("--formato"), QStringLiteral("datos-txt"),
            QStringLiteral("--salida"), outPath(QStringLiteral("filas.txt")) };
        // run() fails the test wherever the password shows in what the program printed.
        for (const QStringList& given : { QStringList { QStringLiteral("--clave"), kPassword },
                 QStringList { QStringLiteral("--clave=") + kPassword },
                 QStringList { QStringLiteral("--password=") + kPassword }, QStringList { kPassword },
                 QStringList { QStringLiteral("--detalle"), kPassword } }) {
            SCOPED_TRACE(given.join(u' ').toStdString());
            const BatchResult r = run(demoArguments() + output + given);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_FALSE(QFile::exists(outPath(QStringLiteral("filas.txt"))));
        }
        // The refusal of --clave points to the QUELVAR_CLAVE variable.
        EXPECT_TRUE(run(demoArguments() + output + QStringList { QStringLiteral("--clave"), kPassword })
                        .err.contains(QStringLiteral("QUELVAR_CLAVE")));
    }

    // With QUELVAR_CLAVE removed, a run with no password source exits 2 with the missing-password
    // message. A --clave-archivo naming an absent file exits 2 with the unreadable-file message.
    // Neither run writes the output.
    TEST_F(ArgumentsTest, WithoutAPasswordAndWithoutATerminalNothingRuns)
    {
        // Copied from the fixture's environment so that only this variable differs.
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("QUELVAR_CLAVE"));
        const QStringList output { QStringLiteral("--formato"), QStringLiteral("datos-txt"),
            QStringLiteral("--salida"), outPath(QStringLiteral("filas.txt")) };
        const BatchResult missing = run(demoArguments() + output, env);
        EXPECT_EQ(missing.exitCode, 2);
        EXPECT_TRUE(missing.err.contains(QStringLiteral("Falta la contraseña de la base de datos")))
            << missing.err.toStdString();

        const BatchResult unreadable = run(demoArguments() + output
                + QStringList { QStringLiteral("--clave-archivo"), outPath(QStringLiteral("no-existe")) },
            env);
        EXPECT_EQ(unreadable.exitCode, 2);
        EXPECT_TRUE(unreadable.err.contains(QStringLiteral("No se pudo leer el archivo de la contraseña")))
            << unreadable.err.toStdString();
        EXPECT_FALSE(QFile::exists(outPath(QStringLiteral("filas.txt"))));
    }

} // namespace
} // namespace quelvar::testing
