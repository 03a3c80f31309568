// The database password, given to the batch command, typed into the window or handed to its
// unattended start, never shows in anything the programs print or write, on the roads that work and
// on those that fail: every file below a home folder of their own is searched for it.
#include "batch_fixture.h"

#include "clock.h"
#include "connection.h"
#include "dialogs.h"
#include "error.h"
#include "export_format.h"
#include "mail_filter.h"
#include "preview_window.h"
#include "server_faults.h"
#include "template_file.h"
#include "tfdm.h"
#include "tfresumen.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

namespace quelvar::testing {
namespace {

    using SecretsTest = BatchTest;

    // The password mixes ASCII, a hyphen and Ñ, so the search below has to find it in single-byte,
    // multibyte and two-byte encodings alike.
    const QString kSecret = QStringLiteral("Zq7-secreto-Ñ");

    // The forms a file could hold it in: UTF-8, the database's Windows-1252, both orders of UTF-16
    // (Qt's data streams write big-endian), and Base64 as mail and XML carry bytes.
    bool holdsSecret(const QByteArray& bytes)
    {
        // These are the raw UTF-16 code units in host byte order, `kSecret.size() * 2` bytes long;
        // the swapped copy below gives the other byte order.
        const QByteArray utf16(reinterpret_cast<const char*>(kSecret.utf16()), kSecret.size() * 2);
        QByteArray bigEndian = utf16;
        // Swaps each byte pair; the `i + 1` bound would stop at a trailing odd byte, though this
        // length is always even.
        for (qsizetype i = 0; i + 1 < bigEndian.size(); i += 2)
            std::swap(bigEndian[i], bigEndian[i + 1]);
        // Any one form found is enough: a match on UTF-8, Latin-1, either UTF-16 order or Base64
        // of the UTF-8 returns true at once.
        for (const QByteArray& form :
            { kSecret.toUtf8(), kSecret.toLatin1(), utf16, bigEndian, kSecret.toUtf8().toBase64() }) {
            if (bytes.contains(form))
                return true;
        }
        return false;
    }

    // What a program prints: `tool` with `arguments`; empty when it cannot run.
    QByteArray printed(const QString& tool, const QStringList& arguments)
    {
        QProcess p;
        p.start(tool, arguments);
        // Gives up after 60 seconds; a tool that fails to start or times out yields empty output,
        // so that file is searched only in its raw bytes.
        return p.waitForFinished(60000) ? p.readAllStandardOutput() : QByteArray();
    }

    // Every file below `dir` that holds the password; PDFs are read as text and ZIP packages
    // (OpenDocument, xlsx) unpacked, since both compress what they carry.
    QStringList filesHoldingSecret(const QString& dir)
    {
        QStringList found;
        // Hidden and System are included so dot folders such as `.config` and `.cache` are
        // searched, recursively, along with ordinary files.
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Extracted text is appended rather than substituted, so the raw bytes of a PDF or ZIP
            // are still searched as well as what they unpack to.
            QByteArray bytes = fileBytes(path);
            if (bytes.startsWith("%PDF"))
                bytes += pdfText(path).toUtf8();
            else if (bytes.startsWith("PK\x03\x04"))
                bytes += printed(QStringLiteral("unzip"), { QStringLiteral("-p"), path });
            if (holdsSecret(bytes))
                found << path;
        }
        return found;
    }

    // A home and XDG folders of their own, so that whatever a program keeps for its user lands there.
    QProcessEnvironment withHome(QProcessEnvironment env, const QString& home)
    {
        // Each pair is a variable name and the path below `home` it points at; HOME itself takes
        // `home` with an empty suffix.
        const std::pair<const char*, const char*> folders[]
            = { { "HOME", "" }, { "XDG_CONFIG_HOME", "/.config" }, { "XDG_DATA_HOME", "/.local/share" },
                  { "XDG_CACHE_HOME", "/.cache" }, { "XDG_STATE_HOME", "/.local/state" },
                  { "XDG_RUNTIME_DIR", "/run" }, { "TMPDIR", "/tmp" } };
        for (const auto& [name, below] : folders) {
            const QString folder = home + QString::fromLatin1(below);
            QDir().mkpath(folder);
            // Each folder is made owner-only, the mode XDG_RUNTIME_DIR is expected to have.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QString::fromLatin1(name), folder);
        }
        return env;
    }

    TEST_F(SecretsTest, TheBatchCommandKeepsItOutOfEverythingItWrites)
    {
        // Without a reachable test server, the "password refused" case is not added.
        const QString host = qEnvironmentVariable("QUELVAR_TEST_SERVER");
        const QString home = outPath(QStringLiteral("casa"));
        QProcessEnvironment env = withHome(environment(), home);
        // The same password goes to the database and to the mail server, so a leak through either
        // credential is caught by the same search.
        env.insert(QStringLiteral("QUELVAR_CLAVE"), kSecret);
        env.insert(QStringLiteral("QUELVAR_SMTP_CLAVE"), kSecret);
        // Outside the folder searched, since it holds the password by design.
        QFile secretFile(outPath(QStringLiteral("clave")));
        ASSERT_TRUE(secretFile.open(QIODevice::WriteOnly));
        secretFile.write(kSecret.toUtf8() + '\n');
        secretFile.close();
        // Permissions are narrowed after the write; the file sits under `outPath` but outside
        // `home`, so it is never among the files searched.
        secretFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // An installation folder with nothing in it, used for the case where the template cannot
        // be found.
        const QString empty = home + QStringLiteral("/instalacion-vacia");
        QDir().mkpath(empty);
        // Its number is used as the port for every case that is expected to fail to connect.
        const ClosedPort down;
        // For example, `output("pdf", "listado.pdf")` gives `--formato pdf --salida
        // <home>/listado.pdf`, so every output lands inside the searched folder.
        const auto output = [&](const char* format, const char* name) {
            return QStringList { QStringLiteral("--formato"), QString::fromLatin1(format),
                QStringLiteral("--salida"), home + u'/' + QString::fromLatin1(name) };
        };
        struct Case {
            const char* what;
            QStringList arguments;
            // The exit status the command must end with: 0 for the cases that produce output, 3 or
            // 4 for those that fail.
            int exitCode;
        };
        const QStringList demo = demoArguments();
        std::vector<Case> cases {
            { "rows", demo + output("datos-csv", "filas.csv"), 0 },
            { "listing", demo + output("pdf", "listado.pdf"), 0 },
            { "listing as text, password from a file",
                demo + output("prn", "listado.prn")
                    + QStringList { QStringLiteral("--clave-archivo"), secretFile.fileName() },
                0 },
            { "listing packed", demo + output("odt", "listado.odt"), 0 },
            { "server down",
                demo + output("pdf", "caido.pdf")
                    + QStringList { QStringLiteral("--servidor"),
                        QStringLiteral("127.0.0.1/%1:").arg(down.number) + installation() },
                3 },
            { "missing template",
                demo + output("pdf", "sin-plantilla.pdf")
                    + QStringList { QStringLiteral("--instalacion"), empty, QStringLiteral("--servidor"),
                        installation() },
                4 },
            { "mail server down",
                demo + output("datos-txt", "correo.txt")
                    + QStringList { QStringLiteral("--enviar"), QStringLiteral("gerencia@empresa.com"),
                        QStringLiteral("--remitente"), QStringLiteral("reportes@empresa.com"),
                        QStringLiteral("--smtp-servidor"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--smtp-puerto"), QString::number(down.number),
                        QStringLiteral("--smtp-usuario"), QStringLiteral("reportes") },
                4 },
        };
        // The server refuses the password: its answer goes out, the password does not.
        if (!host.isEmpty()) {
            // This case builds its arguments without the demo set, pointing at the real server and
            // user, so the password is actually checked and refused.
            cases.push_back({ "password refused",
                QStringList { QStringLiteral("--servidor"), host + u':' + installation(),
                    QStringLiteral("--cia"), QStringLiteral("001"), QStringLiteral("--usuario"),
                    qEnvironmentVariable("QUELVAR_TEST_USER") }
                    + output("pdf", "rechazado.pdf"),
                3 });
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Each run gets the same environment, with the private home and both passwords.
            const BatchResult r = run(c.arguments, env);
            EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
            // Only the plain text form is checked in the printed streams; files written are
            // searched in every form afterwards.
            EXPECT_FALSE(r.out.contains(kSecret)) << r.out.toStdString();
            EXPECT_FALSE(r.err.contains(kSecret)) << r.err.toStdString();
        }
        // Proves at least one run really wrote its file, so an empty search result below is not
        // simply because nothing was written.
        EXPECT_TRUE(QFile::exists(home + QStringLiteral("/listado.pdf")));
        EXPECT_EQ(filesHoldingSecret(home), QStringList {});
    }

    // The window's road to the preview, where the user saves the pages, exports them in every format
    // and then saves the template; every message and error box is kept.
    class SavingPreview final : public Dialogs {
    public:
        explicit SavingPreview(QString folder)
            : m_folder(std::move(folder))
        {
        }
        // Both kinds of dialog end up in `texts`, which the window test later requires to be empty
        // on the road that reaches the preview.
        void message(const QString& text) override { texts << text; }
        void error(const QString& caption, const QString& text) override { texts << caption + u' ' + text; }
        // Runs the whole save and export chain; an `Error` thrown at any step stops the rest of
        // the chain, but the mail export below still runs.
        void preview(report::ReportComponent& component, report::PreparedReport prepared,
            const report::PreviewHooks& hooks) override
        {
            report::PreviewWindow window(component, std::move(prepared), hooks);
            window.show();
            try {
                window.finishPreparation();
                window.saveTo(m_folder + QStringLiteral("/listado.qvr"));
                window.quickExport();
                for (const report::ExportFormat* format : report::exportFormats()) {
                    report::ExportJob job;
                    job.report = &window.report();
                    // Every page, 0 to `pageCount() - 1`, is exported.
                    for (int p = 0; p < window.report().pageCount(); ++p)
                        job.pages.push_back(p);
                    job.fileName
                        = m_folder + QStringLiteral("/listado-") + format->id() + u'.' + format->extension();
                    job.title = hooks.reportName;
                    job.options = report::withDefaults(*format, {});
                    format->write(job);
                }
                report::saveTemplate(component.definition, m_folder + QStringLiteral("/plantilla.fr3"));
            } catch (const Error& e) {
                texts << e.message();
            }
            // The e-mail entry keeps its entries in the preview's settings, its password nowhere; the
            // mail server is down, and the failure is expected.
            const ClosedPort down;
            // The first callback fills in the mail entries, including the password, and returns
            // true; the second ignores its message.
            report::MailExportFilter mail(
                [&down](report::MailSettings& settings, QWidget*) {
                    settings.to = QStringLiteral("gerencia@empresa.com");
                    settings.from = QStringLiteral("reportes@empresa.com");
                    settings.host = QStringLiteral("127.0.0.1");
                    settings.port = down.number;
                    settings.login = QStringLiteral("reportes");
                    settings.password = kSecret;
                    return true;
                },
                [](const QString&, QWidget*) {});
            // The filter receives these settings, so whatever it keeps goes into the preview's own
            // settings store under the private home.
            const std::unique_ptr<QSettings> settings
                = report::previewSettings(component.preview.settingsLocation);
            try {
                mail.run({ window.report(), 0, hooks.reportName, *settings, &window });
                // Reaching this line means the send did not throw, which leaves a text and so
                // fails the road's "no messages" expectation.
                texts << QStringLiteral("sent to a server that is down");
            } catch (const Error& e) {
                EXPECT_FALSE(e.message().contains(kSecret)) << e.message().toStdString();
            }
            // The window is closed as accepted and the preview counted, whether or not the exports
            // threw.
            window.done(QDialog::Accepted);
            ++previews;
        }
        // Declining the designer and every save prompt keeps the road free of user interaction.
        bool design(report::ReportComponent&, const Dataset*) override { return false; }
        std::optional<SaveChoice> saveFile(const QString&, const QString&, int) override
        {
            return std::nullopt;
        }

        // Public so the test can read what was shown and how many previews ran.
        QStringList texts;
        int previews = 0;

    private:
        QString m_folder;
    };

    // Gathers every Qt log message while the window test runs, so they can all be checked for the
    // password.
    QStringList g_logged;
    void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) { g_logged << text; }

    TEST_F(SecretsTest, TheWindowKeepsTheTypedPasswordOutOfEverythingItWrites)
    {
        const QString home = outPath(QStringLiteral("casa"));
        // Read before HOME and the XDG folders change, so the scope guard can point settings back
        // at the real location.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Starts from an empty environment, so only the folder variables are set and later
        // restored.
        QProcessEnvironment folders = withHome({}, home);
        folders.insert(QStringLiteral("QUELVAR_REGISTRY"), installation() + QStringLiteral("/registro.reg"));
        std::vector<std::pair<QByteArray, QByteArray>> before;
        for (const QString& name : folders.keys()) {
            // A variable that was not set reads as a null array, which the restore below turns
            // back into an unset variable.
            before.emplace_back(name.toLatin1(), qgetenv(name.toLatin1().constData()));
            qputenv(name.toLatin1().constData(), QFile::encodeName(folders.value(name)));
        }
        // Points user-scope settings of both formats at the private `.config`.
        const auto settingsAt = [](const QString& folder) {
            for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
                QSettings::setPath(format, QSettings::UserScope, folder);
        };
        settingsAt(home + QStringLiteral("/.config"));
        // Runs on every exit from the test, including a failed assertion, and puts back the
        // environment and the settings path.
        const auto restore = qScopeGuard([&] {
            for (const auto& [name, value] : before)
                value.isNull() ? qunsetenv(name.constData()) : qputenv(name.constData(), value);
            settingsAt(config);
        });
        const QString exports = home + QStringLiteral("/salida");
        QDir().mkpath(exports);
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);

        struct Road {
            const char* what;
            QString server;
            QString user;
            // The number of previews each road must reach: 0 when the connection fails, 1 when it
            // succeeds.
            int previews;
        };
        const ClosedPort down;
        std::vector<Road> roads { { "server down",
                                      QStringLiteral("127.0.0.1/%1:").arg(down.number) + installation(),
                                      QStringLiteral("ANA"), 0 },
            { "preview", installation(), QStringLiteral("ANA"), 1 } };
        if (const QString host = qEnvironmentVariable("QUELVAR_TEST_SERVER"); !host.isEmpty())
            roads.push_back({ "password refused", host + u':' + installation(),
                qEnvironmentVariable("QUELVAR_TEST_USER"), 0 });
        for (const Road& road : roads) {
            SCOPED_TRACE(road.what);
            // Fresh data module, dialogs and window for each road, so no state carries over from
            // the road before.
            Tfdm fdm;
            SavingPreview dialogs(exports);
            SystemClock clock;
            TfResumen window(fdm, { QStringLiteral("resumen-ventas-canal") }, dialogs, clock);
            // The server list holds only this road's entry, so the connection can use no other.
            window.Servidor->clear();
            window.Servidor->addItem(road.server);
            window.Servidor->setCurrentIndex(0);
            window.Tusua->setText(road.user);
            window.TClave->setText(kSecret);
            window.Cia->setText(QStringLiteral("001"));
            try {
                window.CiaExit(&window);
                // The dates and the preview button are used only when the connection is open after
                // `CiaExit`; otherwise the road ends with whatever message it raised.
                if (fdm.Quelvar.state() == Connection::State::Open) {
                    window.EFecIni->setDate(firstDay());
                    window.EFecfin->setDate(lastDay());
                    window.SpeedButton3Click(&window);
                }
            } catch (const Error& e) {
                dialogs.texts << e.message();
            }
            EXPECT_EQ(dialogs.previews, road.previews);
            // The preview road must raise no message at all, and each failing road at least one.
            EXPECT_EQ(dialogs.texts.isEmpty(), road.previews > 0) << dialogs.texts.join(u'\n').toStdString();
            for (const QString& text : dialogs.texts)
                EXPECT_FALSE(text.contains(kSecret)) << text.toStdString();
        }
        qInstallMessageHandler(previous);
        for (const QString& text : g_logged)
            EXPECT_FALSE(text.contains(kSecret)) << text.toStdString();
        // These files come only from the preview road, proving it reached the save steps.
        EXPECT_TRUE(QFile::exists(exports + QStringLiteral("/listado.qvr")));
        EXPECT_TRUE(QFile::exists(exports + QStringLiteral("/plantilla.fr3")));
        // A non-empty `.config` shows the settings really were kept under the searched home.
        EXPECT_FALSE(QDir(home + QStringLiteral("/.config")).isEmpty()) << "no settings were kept";
        EXPECT_EQ(filesHoldingSecret(home), QStringList {});
    }

    TEST_F(SecretsTest, TheUnattendedStartTakesItOffTheProcessList)
    {
        const QString home = outPath(QStringLiteral("casa"));
        QProcessEnvironment env = withHome(environment(), home);
        // Lets the window program run with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The password reaches the program only through its arguments.
        env.remove(QStringLiteral("QUELVAR_CLAVE"));
        // The connect fails, and the program waits in its error box.
        const ClosedPort down;
        // Positional arguments: the password is the third, right before the company code.
        const QStringList arguments { QStringLiteral("127.0.0.1/%1:").arg(down.number) + installation(),
            QStringLiteral("ANA"), kSecret, QStringLiteral("001"), QStringLiteral("5"), QStringLiteral("6"),
            QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("S") };
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUELVAR_WINDOW_PROGRAM), arguments);
        ASSERT_TRUE(p.waitForStarted());
        const QString cmdline = QStringLiteral("/proc/%1/cmdline").arg(p.processId());
        QByteArray listed;
        // Polls every 20 ms, up to 3000 tries (about 60 seconds), until the listed arguments no
        // longer hold the password in any form.
        for (int tries = 0; tries < 3000; ++tries) {
            listed = fileBytes(cmdline);
            if (!holdsSecret(listed))
                break;
            QThread::msleep(20);
        }
        // Time to reach the error box, and whatever it writes on the way.
        p.waitForFinished(3000);
        // Read again while the process is still alive, before it is killed.
        const QByteArray later = fileBytes(cmdline);
        p.kill();
        p.waitForFinished();
        EXPECT_FALSE(holdsSecret(listed)) << listed.toStdString();
        // Arguments are NUL-separated, with the program name at index 0, so the password is field
        // 3 and the company code field 4; 10 arguments plus the program name give at least 11
        // fields.
        const QList<QByteArray> shown = later.split('\0');
        ASSERT_GE(shown.size(), 11) << later.toStdString();
        // The password must be overwritten in place, one asterisk per byte; in a UTF-8 locale the
        // 13 characters, with Ñ taking two bytes, give 14 asterisks.
        EXPECT_EQ(shown[3], QByteArray(kSecret.toLocal8Bit().size(), '*'));
        // The next argument is unchanged, so the overwrite stayed within the password's own field.
        EXPECT_EQ(shown[4], "001");
        EXPECT_FALSE(holdsSecret(p.readAllStandardOutput() + p.readAllStandardError()));
        EXPECT_EQ(filesHoldingSecret(home), QStringList {});
    }

} // namespace
} // namespace quelvar::testing
