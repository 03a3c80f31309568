/*
 * Runs the sales-by-channel report once, unattended, and turns every outcome into an exit code.
 * Run::run first resolves the range, server, template and output folder. It reads passwords only
 * after those checks pass. Then it connects, queries, and writes either a prepared listing through
 * a preview export format or the raw rows through a grid export, mailing the file when asked. Each
 * step reports trouble by throwing Failure with its exit code, which runBatch catches, prints and
 * returns. Console writes to standard error, drawing throttled progress on one rewritten line only
 * on a terminal and erasing it before each message.
 */
#include "batch.h"

#include "connection.h"
#include "dates.h"
#include "error.h"
#include "export_format.h"
#include "grid.h"
#include "installation.h"
#include "mail_sender.h"
#include "registry.h"
#include "sales_query.h"
#include "sales_report.h"
#include "secrets.h"
#include "tfdm.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

namespace quelvar::batch {

namespace {

    // Thrown anywhere inside Run and caught only in runBatch, which prints message and returns
    // code as the exit status. It is a plain struct with no base, so the catch blocks for Error
    // inside Run let it pass through untouched.
    struct Failure {
        ExitCode code;
        QString message;
    };

    // Which of the two roads the format takes: a listing format of the preview, or the rows' export.
    struct Output {
        // Set when the format id is found among the preview's export formats; rows is set when the
        // id is "datos-" followed by a grid export kind's name. extension() reads rows whenever
        // listing is null, so one of the two must be set.
        const report::ExportFormat* listing = nullptr;
        const GridExportKind* rows = nullptr;
        QString extension() const { return listing ? listing->extension() : rows->extension; }
    };

    Output outputOf(const QString& id)
    {
        Output output;
        output.listing = report::findExportFormat(id);
        // Scans every kind without stopping; for an id such as datos-x only the kind whose name is
        // x matches.
        for (const GridExportKind& kind : gridExportKinds()) {
            if (id == QStringLiteral("datos-") + kind.name)
                output.rows = &kind;
        }
        return output;
    }

    // Content type of the mail attachment for a rows export. The three text kinds name the
    // windows-1252 charset, while the two binary kinds carry none.
    QByteArray rowsContentType(grid::FileKind kind)
    {
        switch (kind) {
        case grid::FileKind::Text:
            return "text/plain; charset=windows-1252";
        case grid::FileKind::Csv:
            return "text/csv; charset=windows-1252";
        case grid::FileKind::Html:
            return "text/html; charset=windows-1252";
        case grid::FileKind::Rtf:
            return "application/rtf";
        case grid::FileKind::Excel:
            return "application/vnd.ms-excel";
        }
        // Reached only for a value outside the five listed kinds.
        return "application/octet-stream";
    }

    // The installation's folder, from the option or from the registry as the window reads it.
    QString installationDirectory(const BatchOptions& o, ExitCode code)
    {
        // --instalacion wins outright, and the registry is read only without it. The code argument
        // lets each caller choose the exit status: serverOf passes BadArguments, and the template
        // lookup passes OutputFailed.
        if (!o.installation.isEmpty())
            return o.installation;
        std::optional<QString> directory;
        try {
            // A registry that cannot be read and one without the key both end in a Failure that
            // suggests --instalacion.
            directory = registryInstallation();
        } catch (const Error& e) {
            throw Failure { code,
                e.message() + QStringLiteral("; nombre la carpeta de instalación con --instalacion") };
        }
        if (!directory) {
            throw Failure { code,
                installationKeyMissing() + QStringLiteral(" (archivo de registro ") + RegistryKey::fileName()
                    + QStringLiteral("); nombre la carpeta de instalación con --instalacion") };
        }
        return *directory;
    }

    QString serverOf(const BatchOptions& o)
    {
        // Prefers --servidor. Otherwise the installation folder is needed and the first line of
        // its server list is taken, so a run with --servidor never looks up the installation here.
        if (!o.server.isEmpty())
            return o.server;
        const QString list = installationFile(installationDirectory(o, BadArguments), relative::ServerList);
        const QStringList servers = readServerList(list);
        // An empty list or an empty first line is a BadArguments failure, because giving
        // --servidor is the remedy.
        if (servers.isEmpty() || servers.front().isEmpty())
            throw Failure { BadArguments,
                QStringLiteral("Falta --servidor, y la lista de servidores %1 no tiene ninguno").arg(list) };
        return servers.front();
    }

    QString secret(const SecretSource& source, Console& console)
    {
        try {
            // Warnings from readSecret go to the console; a SecretError becomes BadArguments
            // carrying its own message.
            return readSecret(source, [&console](const QString& text) { console.warning(text); });
        } catch (const SecretError& e) {
            throw Failure { BadArguments, e.message };
        }
    }

    // Found out before the database is asked, since a large listing takes its time.
    void checkOutputFolder(const QString& output)
    {
        // A relative name is resolved against the current folder. For out/ventas.pdf with no out
        // folder there, absolutePath() names that missing folder and the run stops with
        // OutputFailed.
        const QFileInfo info(output);
        // An existing folder under the output name is refused before its parent is checked.
        if (info.isDir())
            throw Failure { OutputFailed,
                QStringLiteral("No se puede escribir %1: es una carpeta").arg(output) };
        if (!QFileInfo(info.absolutePath()).isDir())
            throw Failure { OutputFailed,
                QStringLiteral("No se puede escribir %1: la carpeta %2 no existe")
                    .arg(output, QDir::toNativeSeparators(info.absolutePath())) };
    }

    // Holds the state of one run, shared by its steps in a fixed order. setRange fills range, and
    // query fills rows over the connection made by connect. loadTemplate and writeListing fill
    // listing, and writeListing or writeRows set attachmentType, which send reads. Only runBatch
    // builds one, as a temporary for a single run() call.
    class Run {
    public:
        // output is worked out once from the format id, which parseArguments has already limited
        // to formatIds().
        Run(const BatchOptions& options, Console& console)
            : o(options)
            , console(console)
            , output(outputOf(options.format))
        {
        }

        void run()
        {
            // Dates are settled first, so a crossed range fails before the registry, the template
            // or a password is touched.
            setRange();
            const QString server = serverOf(o);
            // What can be found out without the database is, before anybody is asked for a password.
            if (output.listing) {
                // Without --plantilla the template follows --detalle. With it, the name is
                // appended to the template folder's path as it stands; parseArguments keeps that
                // name free of slashes.
                const QString directory = installationDirectory(o, OutputFailed);
                loadTemplate(o.templateName.isEmpty()
                        ? listingTemplate(directory, o.detail)
                        : installationFile(directory, relative::TemplateFolder) + o.templateName);
            }
            // Checked only when the file is named; a mail-only run writes into a temporary folder
            // instead.
            if (!o.output.isEmpty())
                checkOutputFolder(o.output);
            // The SecretSource names the --clave-archivo file, the environment variable, the
            // terminal prompt, and the text used when none of them supplies a password.
            const QString password
                = secret({ o.passwordFile, "QUELVAR_CLAVE",
                             QStringLiteral("Contraseña de %1 para la compañía %2: ").arg(o.user, o.company),
                             QStringLiteral(
                                 "Falta la contraseña de la base de datos: póngala en QUELVAR_CLAVE o en un "
                                 "archivo nombrado con --clave-archivo, o ejecute el programa en una "
                                 "terminal, que la pide") },
                    console);
            // Without --smtp-usuario no mail password is asked for, and an empty one goes to the
            // mail server.
            const QString smtpPassword = o.smtpUser.isEmpty()
                ? QString()
                : secret({ o.smtpPasswordFile, "QUELVAR_SMTP_CLAVE",
                             QStringLiteral("Contraseña de correo de %1: ").arg(o.smtpUser),
                             QStringLiteral("Falta la contraseña de la cuenta de correo: póngala en "
                                            "QUELVAR_SMTP_CLAVE o en un archivo nombrado con "
                                            "--smtp-clave-archivo") },
                    console);
            connect(server, password);
            query();

            // Only mailed: the attachment lives in a folder of its own until it is sent.
            std::optional<QTemporaryDir> temporary;
            QString file = o.output;
            if (file.isEmpty()) {
                // Declared at this level so the folder outlives both the write and the send.
                // QTemporaryDir removes it, attachment included, when run() returns or throws.
                temporary.emplace();
                // A folder that could not be created is OutputFailed before any database result is
                // written.
                if (!temporary->isValid())
                    throw Failure { OutputFailed,
                        QStringLiteral("No se pudo crear una carpeta temporal para el adjunto: %1")
                            .arg(temporary->errorString()) };
                file = temporary->filePath(attachmentName());
            }
            if (output.listing)
                writeListing(file);
            else
                writeRows(file);
            // With both --salida and --enviar, the written file itself is attached and stays after
            // the send.
            if (!o.mailTo.isEmpty())
                send(file, smtpPassword);
            // Success is told only to a person at a terminal; a scheduled run succeeds silently
            // with exit code 0.
            if (console.terminal()) {
                if (!o.output.isEmpty())
                    console.message(QStringLiteral("escrito %1").arg(o.output));
                if (!o.mailTo.isEmpty())
                    console.message(QStringLiteral("enviado a %1").arg(o.mailTo.join(QStringLiteral(", "))));
            }
        }

    private:
        void loadTemplate(const QString& name)
        {
            // Any trouble with the template is OutputFailed: an exception while reading, a file
            // that was not there, or a file read with problems.
            report::LoadResult loaded;
            try {
                loaded = listing.loadFromFile(localFileName(name));
            } catch (const Error& e) {
                throw Failure { OutputFailed, e.message() };
            }
            if (!loaded.fileExisted)
                throw Failure { OutputFailed,
                    QStringLiteral("No se encontró la plantilla del reporte %1").arg(name) };
            // The window goes on with what it could read; unattended, nobody would see that the
            // listing came out wrong.
            if (!loaded.problems.isEmpty())
                throw Failure { OutputFailed, loaded.message(name) };
        }

        void connect(const QString& server, const QString& password)
        {
            console.progress(QStringLiteral("Conectando a la base de datos %1 ...").arg(o.company));
            // A failed connection is DatabaseFailed, and the message names the database that
            // companyDatabase builds from server and company.
            try {
                connectCompany(fdm.Quelvar, server, o.company, o.user, password);
            } catch (const Error& e) {
                throw Failure { DatabaseFailed,
                    QStringLiteral("No se pudo conectar a la base de datos %1: %2")
                        .arg(companyDatabase(server, o.company), e.message()) };
            }
        }

        void setRange()
        {
            // Channels left empty are completed by fillChannelRange. Missing dates default to the
            // first and last days of the current month.
            const DateRange month = monthOf(QDate::currentDate());
            range.desde = o.desde;
            range.hasta = o.hasta;
            fillChannelRange(range.desde, range.hasta);
            range.start = o.start.value_or(month.start);
            range.end = o.end.value_or(month.end);
            range.detail = o.detail;
            // parseArguments compares only two given dates. A single one against its default can
            // still cross, e.g. a start date later than the current month given alone gets the
            // month's last day as its end and fails here.
            if (range.start > range.end) {
                throw Failure { BadArguments,
                    QStringLiteral("La fecha inicial %1 es posterior a la final %2")
                        .arg(range.start.toString(Qt::ISODate), range.end.toString(Qt::ISODate)) };
            }
        }

        void query()
        {
            console.progress(QStringLiteral("Consultando las ventas..."));
            try {
                // A count of zero or less is NoRows, exit code 1, so nothing is written or mailed.
                // That Failure is not an Error and leaves through the catch below unchanged.
                if (querySales(rows, fdm.Quelvar, range, QLocale()) <= 0)
                    throw Failure { NoRows,
                        QStringLiteral("No hay datos que cumplan con los rangos indicados.") };
            } catch (const Error& e) {
                throw Failure { DatabaseFailed, e.message() };
            }
        }

        QString companyName()
        {
            const ConfigurationKey key = companyNameKey();
            std::optional<QString> name;
            // A failing lookup is DatabaseFailed; a missing entry only warns and leaves the
            // company name empty in the listing.
            try {
                name
                    = lookupConfiguration(configuration, fdm.Quelvar, key.module, key.category, key.property);
            } catch (const Error& e) {
                throw Failure { DatabaseFailed, e.message() };
            }
            if (!name) {
                console.warning(QStringLiteral("No se encontró la configuración ") + key.property);
                return {};
            }
            return *name;
        }

        void writeListing(const QString& file)
        {
            // The company name is passed as a callable, so its configuration query runs only when
            // fillListing calls it.
            fillListing(listing.definition, { [this] { return companyName(); }, o.title, o.user });
            report::PrepareOptions options;
            options.locale = QLocale();
            options.progress = [this](qint64 done, qint64 total) {
                console.progress(QStringLiteral("Preparando el listado: fila %1 de %2").arg(done).arg(total));
                return true;
            };
            report::PrepareResult prepared;
            try {
                prepared = prepareListing(listing.definition, { listingDataName(), &rows }, options);
            } catch (const Error& e) {
                throw Failure { OutputFailed, e.message() };
            }
            // Unlike template problems, problems while preparing only warn. The listing is still
            // written unless it has no pages.
            if (!prepared.problems.isEmpty())
                console.warning(prepared.message());
            const report::PreparedReport& pages = prepared.report;
            if (pages.pageCount() == 0)
                throw Failure { OutputFailed, QStringLiteral("El reporte no tiene páginas para exportar") };

            // As the preview's export with every page and the format's own settings.
            report::ExportJob job;
            job.report = &pages;
            // Page indexes 0 to pageCount()-1, every page in order.
            for (int p = 0; p < pages.pageCount(); ++p)
                job.pages.push_back(p);
            job.fileName = file;
            job.title = listingName(listing, QString());
            // Empty overrides leave the format's default options.
            job.options = report::withDefaults(*output.listing, {});
            job.progress = [this, &file](int done, int total) {
                console.progress(
                    QStringLiteral("Escribiendo %1: página %2 de %3").arg(file).arg(done + 1).arg(total));
                return true;
            };
            try {
                output.listing->write(job);
            } catch (const Error& e) {
                throw Failure { OutputFailed, e.message() };
            }
            // Derived from the format and the options actually used, and read later by send.
            attachmentType = report::attachmentContentType(*output.listing, job.options);
        }

        void writeRows(const QString& file)
        {
            console.progress(QStringLiteral("Escribiendo %1 ...").arg(file));
            // A grid over the queried rows with the export's fields. Every row is selected before
            // it is saved.
            grid::Grid exported(exportGridName(), rows, exportGridFields());
            exported.selectAll();
            try {
                grid::save(exported, output.rows->kind, file, QLocale());
            } catch (const Error& e) {
                throw Failure { OutputFailed, e.message() };
            }
            // Set only after a successful save, as in the listing branch.
            attachmentType = rowsContentType(output.rows->kind);
        }

        QString attachmentName() const
        {
            // With --salida this is the file's own name, e.g. /tmp/out/ventas.pdf gives
            // ventas.pdf. Otherwise it is a base name plus a dot and the format's extension, so
            // base resumen with extension csv gives resumen.csv.
            if (!o.output.isEmpty())
                return QFileInfo(o.output).fileName();
            // The names the window's export dialogs suggest.
            const QString base = output.listing ? listingName(listing, QString()) : exportFileBaseName();
            return base + u'.' + output.extension();
        }

        void send(const QString& file, const QString& smtpPassword)
        {
            const QString dates
                = QStringLiteral("%1 al %2").arg(formatShortDate(range.start), formatShortDate(range.end));
            report::MailMessage message;
            message.from = o.mailFrom;
            message.to = o.mailTo;
            // The default subject is the title, or a fixed text when there is no title, followed
            // by the company and dates. An explicit --asunto replaces all of it, suffix included.
            message.subject = !o.subject.isEmpty()
                ? o.subject
                : (o.title.isEmpty() ? QStringLiteral("Resumen ventas por canal") : o.title)
                    + QStringLiteral(", compañía %1, del %2").arg(o.company, dates);
            message.body = !o.body.isEmpty()
                ? o.body
                : QStringLiteral("Adjunto el resumen de ventas por canal de la compañía %1, del %2, "
                                 "canales %3 a %4.\n")
                      .arg(o.company, dates, range.desde, range.hasta);
            message.attachments.push_back({ file, attachmentName(), attachmentType });
            const report::MailServer server { o.smtpHost, o.smtpPort, o.smtpUser, smtpPassword, 60 };
            try {
                report::sendMail(server, message, [this](qint64 sent, qint64 total) {
                    // Sizes are shown in whole kilobytes by integer division. A total of 0 falls
                    // back to a plain text.
                    console.progress(total > 0 ? QStringLiteral("Enviando el correo: %1 de %2 KB")
                                                     .arg(sent / 1024)
                                                     .arg(total / 1024)
                                               : QStringLiteral("Enviando el correo..."));
                    return true;
                });
            } catch (const Error& e) {
                throw Failure { OutputFailed, e.message() };
            }
        }

        // A reference, so the options must outlive the Run; runBatch keeps it a temporary within
        // its own call.
        const BatchOptions& o;
        Console& console;
        const Output output;
        Tfdm fdm;
        Dataset rows { salesRecordFields() };
        Dataset configuration;
        SalesQuery range;
        report::ReportComponent listing;
        // Empty until writeListing or writeRows succeeds; send reads it as the attachment's type.
        QByteArray attachmentType;
    };

} // namespace

Console::Console(bool terminal)
    : m_terminal(terminal)
{
}

void Console::write(const QByteArray& bytes)
{
    // Flushed after every write so progress shows at once and stays in order with anything else on
    // standard error.
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void Console::clearProgress()
{
    // Erases the progress line only if one is on screen, so a message after progress starts on a
    // clean line without leaving a blank one behind.
    if (m_progressShown)
        write("\r\033[K");
    m_progressShown = false;
}

void Console::progress(const QString& text)
{
    // Without a terminal, progress is dropped, so the logs of scheduled runs hold only messages.
    if (!m_terminal)
        return;
    // After a line has been drawn, further calls within 100 ms are skipped. The first call after a
    // message always shows, since clearProgress resets m_progressShown.
    if (m_progressShown && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < 100)
        return;
    m_sinceProgress.start();
    // The carriage return and erase-line sequence overwrite the previous progress text. No newline
    // follows, so the next call can overwrite this one.
    write("\r\033[K" + text.toLocal8Bit());
    m_progressShown = true;
}

void Console::message(const QString& text)
{
    clearProgress();
    // Every message is prefixed with the program name and ends its line.
    write(QStringLiteral("ventas-canal: %1\n").arg(text).toLocal8Bit());
}

void Console::warning(const QString& text) { message(QStringLiteral("aviso: ") + text); }

int runBatch(const BatchOptions& options, Console& console)
{
    try {
        Run(options, console).run();
    } catch (const Failure& f) {
        console.message(f.message);
        // Only argument errors add the hint that points to --help.
        if (f.code == BadArguments)
            console.message(helpHint());
        return f.code;
    } catch (const Error& e) {
        console.message(e.message());
        return OutputFailed;
    } catch (const std::bad_alloc&) {
        console.message(outOfMemoryMessage(QStringLiteral("terminar el reporte")));
        return OutputFailed;
    }
    return Done;
}

} // namespace quelvar::batch
