/*
 * Sends the report as an e-mail attachment. run() loads the last mail settings, lets the user edit
 * them in a dialog that stays open until mailSettingsProblem finds nothing wrong, and stores them
 * again. It then writes the report in the chosen format into a temporary folder under a progress
 * window and hands the file to sendMail, reusing that window for the upload. The password is kept
 * only in the filter between runs and is never stored in the settings. The ask and tell steps can
 * be replaced through the constructor; without them the dialog and a message box are used.
 */
#include "mail_filter.h"

#include "error.h"
#include "export_format.h"
#include "file_export_filter.h"
#include "mail_sender.h"
#include "prepared_report.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace quelvar::report {

namespace {

    // Group shared by storedSettings and storeSettings; the attachment's format options are read
    // separately through storedExportOptions.
    const QString kGroup = QStringLiteral("Export/mail");
    const QString kTitle = QStringLiteral("Enviar por correo electrónico");

    // The password has no key here: it is never written.
    MailSettings storedSettings(QSettings& settings)
    {
        // Starts from MailSettings' defaults and keeps the default for any stored value that fails
        // a check. A format that findExportFormat no longer knows fails, as does a port outside 1
        // to 65535 or a timeout outside 1 to 600, the same ranges the dialog's spin boxes allow.
        MailSettings s;
        settings.beginGroup(kGroup);
        s.to = settings.value(QStringLiteral("To")).toString();
        s.subject = settings.value(QStringLiteral("Subject")).toString();
        s.message = settings.value(QStringLiteral("Message")).toString();
        const QString format = settings.value(QStringLiteral("Format"), s.formatId).toString();
        if (findExportFormat(format))
            s.formatId = format;
        s.from = settings.value(QStringLiteral("From")).toString();
        s.host = settings.value(QStringLiteral("Server")).toString();
        // A non-numeric stored port converts to 0 and so also keeps the default.
        const int port = settings.value(QStringLiteral("Port"), s.port).toInt();
        if (port >= 1 && port <= 65535)
            s.port = port;
        s.login = settings.value(QStringLiteral("Login")).toString();
        const int timeout = settings.value(QStringLiteral("Timeout"), s.timeoutSeconds).toInt();
        if (timeout >= 1 && timeout <= 600)
            s.timeoutSeconds = timeout;
        settings.endGroup();
        return s;
    }

    // Writes every field but the password, so storedSettings later restores all of them except it.
    void storeSettings(const MailSettings& s, QSettings& settings)
    {
        settings.beginGroup(kGroup);
        settings.setValue(QStringLiteral("To"), s.to);
        settings.setValue(QStringLiteral("Subject"), s.subject);
        settings.setValue(QStringLiteral("Message"), s.message);
        settings.setValue(QStringLiteral("Format"), s.formatId);
        settings.setValue(QStringLiteral("From"), s.from);
        settings.setValue(QStringLiteral("Server"), s.host);
        settings.setValue(QStringLiteral("Port"), s.port);
        settings.setValue(QStringLiteral("Login"), s.login);
        settings.setValue(QStringLiteral("Timeout"), s.timeoutSeconds);
        settings.endGroup();
    }

    // The report's name as a file name on any system.
    QString attachmentName(const QString& reportName)
    {
        QString name = reportName.trimmed();
        for (QChar& c : name) {
            if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
                c = u'_';
        }
        return name.isEmpty() || name.startsWith(u'.') ? QStringLiteral("reporte") : name;
    }

    // This is the default Tell: a modal information box with the dialog's title, shown over
    // parent.
    void tellInBox(const QString& text, QWidget* parent)
    {
        QMessageBox box(QMessageBox::Information, kTitle, text, QMessageBox::Ok, parent);
        box.setAccessibleName(kTitle);
        box.exec();
    }

} // namespace

// Returns an empty string when the settings can be sent, otherwise the first problem found. The
// checks run in order: the To list, an empty From, a From with other than one address, then an
// empty server. An Error raised while reading To or From has its message returned as the problem.
QString mailSettingsProblem(const MailSettings& settings)
{
    try {
        mailAddresses(settings.to);
        if (settings.from.trimmed().isEmpty())
            return QStringLiteral("Escriba la dirección del remitente en De");
        if (mailAddresses(settings.from).size() != 1)
            return QStringLiteral("Escriba una sola dirección en De");
    } catch (const Error& e) {
        return e.message();
    }
    if (settings.host.trimmed().isEmpty())
        return QStringLiteral("Escriba el servidor SMTP");
    return {};
}

// An empty ask or tell falls back to askMailSettings or tellInBox, so m_ask and m_tell can always
// be called.
MailExportFilter::MailExportFilter(Ask ask, Tell tell)
    : m_ask(ask ? std::move(ask) : Ask(askMailSettings))
    , m_tell(tell ? std::move(tell) : Tell(tellInBox))
{
}

bool MailExportFilter::run(const ExportContext& context)
{
    MailSettings settings = storedSettings(context.settings);
    // The password from this filter's previous run is offered again; it lives only in m_password.
    settings.password = m_password;
    // With no stored subject, the report's name is used.
    if (settings.subject.isEmpty())
        settings.subject = context.reportName;
    // Cancel returns with nothing stored; only accepted settings are stored, and only then is the
    // password remembered.
    if (!m_ask(settings, context.parent))
        return false;
    storeSettings(settings, context.settings);
    m_password = settings.password;

    // A format id that findExportFormat does not know ends the run with an Error.
    const ExportFormat* format = findExportFormat(settings.formatId);
    if (!format)
        throw Error(QStringLiteral("No hay un formato \"%1\" para el adjunto").arg(settings.formatId));
    const MailServer server { settings.host.trimmed(), settings.port, settings.login, settings.password,
        settings.timeoutSeconds };
    MailMessage message { settings.from, mailAddresses(settings.to), settings.subject, settings.message, {} };

    ExportJob job;
    job.report = &context.report;
    // An empty page range is passed, so selectPages decides from the page count and current page;
    // an empty result throws before anything is written.
    job.pages = selectPages({}, context.report.pageCount(), context.currentPage);
    if (job.pages.empty())
        throw Error(QStringLiteral("El reporte no tiene páginas para enviar"));
    // The temporary folder and the attachment in it are removed when run returns, after sendMail
    // has finished with the file.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(QStringLiteral("No se pudo crear una carpeta temporal para el adjunto: %1")
                        .arg(folder.errorString()));
    // A report named "Ventas/Mayo" sent with the HTML format gives "Ventas_Mayo.html"; the
    // attachment carries the same name.
    const QString fileName = attachmentName(context.reportName) + u'.' + format->extension();
    job.fileName = folder.filePath(fileName);
    job.title = context.reportName;
    // The options are those last chosen for that format in the file export, filled in with
    // defaults, so the attachment comes out like a file export.
    job.options = withDefaults(*format, storedExportOptions(*format, context.settings));

    // The range is the page count, so followExport can advance it page by page and cancel the job
    // when the dialog is cancelled.
    QProgressDialog progress(QStringLiteral("Preparando el adjunto..."), QStringLiteral("Cancelar"), 0,
        int(job.pages.size()), context.parent);
    progress.setWindowTitle(kTitle);
    progress.setAccessibleName(QStringLiteral("Progreso del envío"));
    followExport(progress, job);
    // A cancelled write returns false and no mail is sent.
    if (!format->write(job))
        return false;

    const QString recipients = message.to.join(QStringLiteral(", "));
    progress.setLabelText(QStringLiteral("Enviando el correo a %1...").arg(recipients));
    // The same window now shows the upload as a percentage.
    progress.setRange(0, 100);
    progress.setValue(0);
    message.attachments.push_back({ job.fileName, fileName, attachmentContentType(*format, job.options) });
    // The callback's return tells sendMail whether to go on, so cancelling the window stops the
    // send. For example, 512 of 1024 bytes shows 50, and an unknown total shows 0.
    const bool sent = sendMail(server, message, [&progress](qint64 done, qint64 total) {
        // Short of 100, where the dialog would close before the server has answered.
        progress.setValue(total > 0 ? int(std::min<qint64>(99, done * 100 / total)) : 0);
        return !progress.wasCanceled();
    });
    // reset takes the progress window down before the result message appears.
    progress.reset();
    // Only a successful send is announced; a false result returns without a message.
    if (sent)
        m_tell(QStringLiteral("El reporte se envió a %1.").arg(recipients), context.parent);
    return sent;
}

// The fields are read into a separate MailSettings, so the caller's settings change only when the
// dialog is accepted and stay untouched on Cancel.
bool askMailSettings(MailSettings& settings, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(kTitle);
    dialog.setAccessibleName(kTitle);
    auto* layout = new QVBoxLayout(&dialog);
    // Sets the accessible name and returns the same pointer with its own type, so a widget can be
    // created, named and kept in one expression.
    const auto named = [](auto* widget, const QString& name) {
        widget->setAccessibleName(name);
        return widget;
    };

    auto* messageForm = new QFormLayout;
    auto* to = named(new QLineEdit(settings.to, &dialog), QStringLiteral("Para"));
    to->setPlaceholderText(QStringLiteral("nombre@empresa.com; otro@empresa.com"));
    to->setMinimumWidth(360);
    auto* subject = named(new QLineEdit(settings.subject, &dialog), QStringLiteral("Asunto"));
    auto* text = named(new QPlainTextEdit(settings.message, &dialog), QStringLiteral("Mensaje"));
    text->setTabChangesFocus(true);
    auto* format = named(new QComboBox(&dialog), QStringLiteral("Formato del adjunto"));
    // Each entry shows the menu text without its dots and carries the format id as data. An
    // unknown id makes findData return -1, and max then selects the first entry.
    for (const ExportFormat* f : exportFormats())
        format->addItem(f->menuText().remove(QStringLiteral("...")), f->id());
    format->setCurrentIndex(std::max(0, format->findData(settings.formatId)));
    messageForm->addRow(QStringLiteral("&Para:"), to);
    messageForm->addRow(QStringLiteral("&Asunto:"), subject);
    messageForm->addRow(QStringLiteral("&Mensaje:"), text);
    messageForm->addRow(QStringLiteral("&Formato del adjunto:"), format);
    layout->addLayout(messageForm);

    auto* serverBox = named(
        new QGroupBox(QStringLiteral("Servidor de correo"), &dialog), QStringLiteral("Servidor de correo"));
    auto* serverForm = new QFormLayout(serverBox);
    auto* from = named(new QLineEdit(settings.from, serverBox), QStringLiteral("De"));
    auto* host = named(new QLineEdit(settings.host, serverBox), QStringLiteral("Servidor SMTP"));
    auto* port = named(new QSpinBox(serverBox), QStringLiteral("Puerto"));
    port->setRange(1, 65535);
    port->setValue(settings.port);
    auto* login = named(new QLineEdit(settings.login, serverBox), QStringLiteral("Usuario"));
    auto* password = named(new QLineEdit(settings.password, serverBox), QStringLiteral("Contraseña"));
    password->setEchoMode(QLineEdit::Password);
    auto* timeout = named(new QSpinBox(serverBox), QStringLiteral("Tiempo de espera"));
    timeout->setRange(1, 600);
    timeout->setSuffix(QStringLiteral(" s"));
    timeout->setValue(settings.timeoutSeconds);
    serverForm->addRow(QStringLiteral("&De:"), from);
    serverForm->addRow(QStringLiteral("&Servidor SMTP:"), host);
    serverForm->addRow(QStringLiteral("Pue&rto:"), port);
    serverForm->addRow(QStringLiteral("&Usuario:"), login);
    serverForm->addRow(QStringLiteral("&Contraseña:"), password);
    serverForm->addRow(QStringLiteral("&Tiempo de espera:"), timeout);
    layout->addWidget(serverBox);

    auto* problem = named(new QLabel(&dialog), QStringLiteral("Problema"));
    problem->setStyleSheet(QStringLiteral("color: #b00020"));
    problem->setWordWrap(true);
    problem->hide();
    layout->addWidget(problem);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    named(buttons->button(QDialogButtonBox::Ok), QStringLiteral("Enviar"))
        ->setText(QStringLiteral("&Enviar"));
    named(buttons->button(QDialogButtonBox::Cancel), QStringLiteral("Cancelar"))
        ->setText(QStringLiteral("Cancelar"));
    layout->addWidget(buttons);

    // Filled by read: To, From, server and user are trimmed, while subject, message and password
    // are kept as typed.
    MailSettings chosen;
    const auto read = [&] {
        chosen.to = to->text().trimmed();
        chosen.subject = subject->text();
        chosen.message = text->toPlainText();
        chosen.formatId = format->currentData().toString();
        chosen.from = from->text().trimmed();
        chosen.host = host->text().trimmed();
        chosen.port = port->value();
        chosen.login = login->text().trimmed();
        chosen.password = password->text();
        chosen.timeoutSeconds = timeout->value();
    };
    // OK is not tied straight to accept. It validates first, and on a problem shows the reason in
    // red below the form and keeps the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        read();
        const QString why = mailSettingsProblem(chosen);
        problem->setText(why);
        problem->setVisible(!why.isEmpty());
        if (why.isEmpty())
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // chosen reaches settings only after acceptance, which happens only once mailSettingsProblem
    // returned an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = chosen;
    return true;
}

} // namespace quelvar::report
