// The export menu's e-mail entry: the listing sent to a local SMTP server in the chosen format,
// the entries kept for the next time without the password, and the dialog that asks for them.
#include "error.h"
#include "export_fixture.h"
#include "mail_filter.h"
#include "smtp_server.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// The non-ASCII letters make the UTF-8 and Latin-1 forms of the password differ, so the search of
// the settings file covers both encodings.
const QString kPassword = QStringLiteral("Secreto-Ñandú-42");

MailSettings filled(int port, const QString& format)
{
    MailSettings s;
    s.to = QStringLiteral("ana@cliente.com");
    s.subject = QStringLiteral("Ventas de mayo");
    s.message = QStringLiteral("Adjunto el resumen.");
    s.formatId = format;
    s.from = QStringLiteral("ventas@empresa.com");
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.login = QStringLiteral("ventas");
    s.password = kPassword;
    s.timeoutSeconds = 60; // a loaded machine answers slowly; the failure cases set their own
    return s;
}

// The test SMTP server reports each attachment's content base64-encoded in "data".
QByteArray attachmentBytes(const QJsonObject& part)
{
    return QByteArray::fromBase64(part[u"data"].toString().toLatin1());
}

TEST(MailFilter, SendsTheListingAndRemembersEverythingButThePassword)
{
    SmtpServer server(QStringLiteral("ventas"), kPassword);
    if (!server.running())
        GTEST_SKIP() << "no Python with aiosmtpd";
    QTemporaryDir dir;
    const QString iniPath = dir.filePath(QStringLiteral("ajustes.ini"));
    const ExportListing& listing = exportListing();
    QStringList told;
    std::vector<MailSettings> asked;
    QString format = QStringLiteral("pdf");
    // The lambda records what the dialog was offered before it overwrites the entries. Because
    // `format` is captured by reference, changing it between runs changes only the next message's
    // attachment.
    auto ask = [&](MailSettings& s, QWidget*) {
        asked.push_back(s);
        s = filled(server.port(), format);
        return true;
    };
    auto tell = [&](const QString& text, QWidget*) { told.push_back(text); };
    {
        QSettings settings(iniPath, QSettings::IniFormat);
        // The text format's own dialog chose code page 850 last time: the attachment has it too.
        settings.setValue(QStringLiteral("Export/prn/OEMCodepage"), true);
        MailExportFilter filter(ask, tell);
        // The listing is shared with other tests through exportListing's cache.
        const ExportContext context { listing.report, 0, QStringLiteral("Ventas por canal"), settings,
            nullptr };
        ASSERT_TRUE(filter.run(context));
        format = QStringLiteral("prn");
        ASSERT_TRUE(filter.run(context));
        // In the same session the password is offered again, from memory.
        ASSERT_EQ(asked.size(), 2u);
        // The second dialog is offered the first run's entries, including the "pdf" format and the
        // password kept in memory.
        EXPECT_EQ(asked[1].password, kPassword);
        EXPECT_EQ(asked[1].to, "ana@cliente.com");
        EXPECT_EQ(asked[1].formatId, "pdf");
        EXPECT_EQ(asked[1].port, server.port());
    }
    EXPECT_EQ(told,
        QStringList({ "El reporte se envió a ana@cliente.com.", "El reporte se envió a ana@cliente.com." }));

    ASSERT_EQ(server.received(), 2);
    // Messages are numbered from 1 here, so 1 is the PDF mail sent first and 2 the text one.
    const QJsonObject pdfMail = server.message(1);
    EXPECT_EQ(pdfMail[u"subject"].toString(), "Ventas de mayo");
    const QJsonObject pdf = pdfMail[u"attachments"].toArray()[0].toObject();
    EXPECT_EQ(pdf[u"filename"].toString(), "Ventas por canal.pdf");
    EXPECT_EQ(pdf[u"content_type"].toString(), "application/pdf");
    const QString received = dir.filePath(QStringLiteral("recibido.pdf"));
    QFile out(received);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(attachmentBytes(pdf));
    out.close();
    const QString text = runTool(QStringLiteral("pdftotext"), { received, QStringLiteral("-") });
    EXPECT_TRUE(text.contains(QString::fromUtf8(ExportListing::kClient)));
    EXPECT_TRUE(text.contains(QString::fromUtf8(ExportListing::kGrandTotalText)));

    const QJsonObject prn = server.message(2)[u"attachments"].toArray()[0].toObject();
    EXPECT_EQ(prn[u"filename"].toString(), "Ventas por canal.prn");
    EXPECT_EQ(prn[u"content_type"].toString(), "text/plain");
    EXPECT_EQ(prn[u"charset"].toString(), "ibm850");
    // The literal is split because a hex escape would otherwise swallow the following 'a'. In code
    // page 850, 0xA4 and 0xA5 are the bytes expected for ñ and Ñ.
    EXPECT_TRUE(attachmentBytes(prn).contains("Mu\xA4oz Pe\xA4"
                                              "a \xA5"));
    // Three pages give two form feeds, one between each pair of pages.
    EXPECT_EQ(attachmentBytes(prn).count('\f'), 2);

    // Another session: the entries are back, the password is not, and no file holds it.
    QSettings settings(iniPath, QSettings::IniFormat);
    // The new filter gets no tell callback, and its dialog is cancelled, so run returns false and
    // only the offered entries are checked.
    MailExportFilter next([&](MailSettings& s, QWidget*) {
        asked.push_back(s);
        return false;
    });
    EXPECT_FALSE(next.run({ listing.report, 0, QStringLiteral("Ventas por canal"), settings, nullptr }));
    const MailSettings& again = asked.back();
    EXPECT_EQ(again.to, "ana@cliente.com");
    EXPECT_EQ(again.subject, "Ventas de mayo");
    EXPECT_EQ(again.message, "Adjunto el resumen.");
    EXPECT_EQ(again.formatId, "prn");
    EXPECT_EQ(again.from, "ventas@empresa.com");
    EXPECT_EQ(again.host, "127.0.0.1");
    EXPECT_EQ(again.login, "ventas");
    EXPECT_EQ(again.timeoutSeconds, 60);
    EXPECT_TRUE(again.password.isEmpty());
    const QByteArray stored = fileBytes(iniPath);
    EXPECT_TRUE(stored.contains("ana@cliente.com"));
    // The password must not be stored in any of these forms, including base64 and its two halves
    // on their own.
    for (const QByteArray& form : { kPassword.toUtf8(), kPassword.toLatin1(), kPassword.toUtf8().toBase64(),
             QByteArray("Secreto"), QStringLiteral("Ñandú").toUtf8() })
        EXPECT_FALSE(stored.contains(form)) << form.toStdString();
}

TEST(MailFilter, AFailedSendingSaysWhyAndKeepsTheEntries)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("ajustes.ini")), QSettings::IniFormat);
    // The port is expected to refuse connections, so sending fails before anything reaches a
    // server.
    const int port = closedPort();
    bool told = false;
    MailExportFilter filter(
        [&](MailSettings& s, QWidget*) {
            s = filled(port, QStringLiteral("txt"));
            return true;
        },
        [&](const QString&, QWidget*) { told = true; });
    try {
        filter.run({ exportListing().report, 0, QStringLiteral("Ventas"), settings, nullptr });
        ADD_FAILURE() << "a closed port took the message";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se pudo conectar con el servidor de correo")))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(kPassword));
    }
    // The success notice is never shown when sending throws, yet the entries below were stored
    // before the failure.
    EXPECT_FALSE(told);
    EXPECT_EQ(settings.value(QStringLiteral("Export/mail/To")).toString(), "ana@cliente.com");
    EXPECT_EQ(settings.value(QStringLiteral("Export/mail/Format")).toString(), "txt");
}

TEST(MailFilter, TheDialogAsksInSpanishAndStaysOpenUntilTheEntriesCanBeSent)
{
    MailSettings settings;
    settings.subject = QStringLiteral("Ventas por canal");
    QStringList problems;
    QStringList names;
    bool passwordHidden = false;
    QString formatShown;
    int portShown = 0, timeoutShown = 0;
    // askMailSettings blocks in the dialog's own event loop, so this zero-delay timer runs once
    // the dialog is showing and drives it from inside. An ASSERT failure here leaves only the
    // lambda.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const auto edit = [&](const char* name) {
            for (auto* e : dialog->findChildren<QLineEdit*>()) {
                if (e->accessibleName() == QString::fromUtf8(name))
                    return e;
            }
            return static_cast<QLineEdit*>(nullptr);
        };
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (!w->accessibleName().isEmpty())
                names.push_back(w->accessibleName());
        }
        passwordHidden = edit("Contraseña")->echoMode() == QLineEdit::Password;
        formatShown = dialog->findChild<QComboBox*>()->currentText();
        for (auto* spin : dialog->findChildren<QSpinBox*>())
            (spin->accessibleName() == "Puerto" ? portShown : timeoutShown) = spin->value();
        QPushButton* send = nullptr;
        for (auto* b : dialog->findChildren<QPushButton*>()) {
            if (b->accessibleName() == "Enviar")
                send = b;
        }
        QLabel* problem = nullptr;
        for (auto* l : dialog->findChildren<QLabel*>()) {
            if (l->accessibleName() == "Problema")
                problem = l;
        }
        const struct {
            const char* field;
            const char* value;
        } steps[] = {
            { "Para", "ana@" },
            { "Para", "ana@cliente.com" },
            { "De", "ventas@empresa.com" },
            { "Servidor SMTP", "correo.empresa.com" },
        };
        // Each step clicks Enviar first, records the problem shown, and only then fixes the field.
        // Each recorded problem is therefore the one the previous fixes still left: empty To, then
        // "ana@", then no sender, then no server.
        for (const auto& step : steps) {
            send->click();
            problems.push_back(dialog->isVisible() ? problem->text() : QStringLiteral("(cerrado)"));
            edit(step.field)->setText(QString::fromUtf8(step.value));
        }
        edit("Contraseña")->setText(kPassword);
        send->click();
        // With every required entry filled, the click closes the dialog, which is recorded as
        // "(cerrado)".
        problems.push_back(dialog->isVisible() ? problem->text() : QStringLiteral("(cerrado)"));
    });
    ASSERT_TRUE(askMailSettings(settings, nullptr));
    EXPECT_EQ(problems,
        QStringList(
            { "Escriba al menos una dirección de correo", "\"ana@\" no es una dirección de correo válida",
                "Escriba la dirección del remitente en De", "Escriba el servidor SMTP", "(cerrado)" }));
    for (const char* name : { "Para", "Asunto", "Mensaje", "Formato del adjunto", "De", "Servidor SMTP",
             "Puerto", "Usuario", "Contraseña", "Tiempo de espera", "Enviar", "Cancelar" })
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(passwordHidden);
    // Only the subject was set, so PDF, port 25 and a timeout of 60 are the values the dialog
    // shows for an otherwise default MailSettings.
    EXPECT_EQ(formatShown, "Archivo PDF");
    EXPECT_EQ(portShown, 25);
    EXPECT_EQ(timeoutShown, 60);
    EXPECT_EQ(settings.to, "ana@cliente.com");
    EXPECT_EQ(settings.subject, "Ventas por canal");
    EXPECT_EQ(settings.host, "correo.empresa.com");
    EXPECT_EQ(settings.formatId, "pdf");
    EXPECT_EQ(settings.password, kPassword);
}

} // namespace
