// Mail through a real SMTP server on this machine: the message as a mail reader decodes it, and
// what the user reads when the server is not there, goes quiet or refuses.
#include "error.h"
#include "export_fixture.h"
#include "mail_sender.h"
#include "pdf_format.h"
#include "smtp_server.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

const QString kLogin = QStringLiteral("ventas");
const QString kPassword = QStringLiteral("Clave-Secreta-ñ1");

// Builds a server entry for the loopback address on the given port, with the two middle fields
// left empty and 10 as the last field; callers set the login, the password or a shorter timeout
// afterwards.
MailServer localServer(int port) { return { QStringLiteral("127.0.0.1"), port, {}, {}, 10 }; }

// A minimal valid message with one plain ASCII recipient and no attachments; the failure cases
// change only the part they test.
MailMessage simpleMessage()
{
    MailMessage m;
    m.from = QStringLiteral("ventas@empresa.com");
    m.to = { QStringLiteral("ana@cliente.com") };
    m.subject = QStringLiteral("Ventas");
    m.body = QStringLiteral("Adjunto el reporte.");
    return m;
}

// Runs the send and returns the text of the Error it throws, or "(sin error)" when nothing was
// thrown, so a mismatch prints as readable text. Only Error is caught; any other exception still
// fails the test.
QString messageOf(const std::function<void()>& send)
{
    try {
        send();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("(sin error)");
}

TEST(MailSender, TheMessageArrivesAsWrittenWithThePdfIntact)
{
    SmtpServer server(kLogin, kPassword);
    // The local SMTP server needs Python with aiosmtpd, so the test is skipped rather than failed
    // where it cannot start.
    if (!server.running())
        GTEST_SKIP() << "no Python with aiosmtpd";
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath(QStringLiteral("ventas.pdf"));
    PdfFormat pdf;
    ASSERT_TRUE(pdf.write(exportJob(pdf, pdfPath)));

    MailMessage m;
    m.from = QStringLiteral("Ventas Peña <ventas@empresa.com>");
    // The quoted display name holds a comma, so mailAddresses must split only on separators
    // outside quotes; two recipients come out.
    m.to = mailAddresses(QStringLiteral("ana@cliente.com; \"Luis, Gerente\" <luis@cliente.com>"));
    // Long and outside ASCII: more than one encoded word, split between characters.
    m.subject = QStringLiteral("Resumen de ventas por canal de mayo — Muñoz Peña Ñ, Almacén Centro €");
    // A line with a lone dot would end the message early if it were not escaped.
    m.body = QStringLiteral("Buenos días:\n.\n.con punto\nAdjunto el reporte de Muñoz Peña Ñ.\n");
    m.attachments.push_back({ pdfPath, QStringLiteral("Ventas de mayo.pdf"), "application/pdf" });
    MailServer s = localServer(server.port());
    s.login = kLogin;
    s.password = kPassword;
    qint64 lastSent = 0, lastTotal = 0;
    // The progress callback keeps the last counts it saw and returns true so the send goes on.
    ASSERT_TRUE(sendMail(s, m, [&](qint64 sent, qint64 total) {
        lastSent = sent;
        lastTotal = total;
        return true;
    }));
    // The attachment travels base64-encoded with headers around it, so the bytes sent must exceed
    // the raw PDF size.
    EXPECT_GT(lastSent, fileBytes(pdfPath).size());
    EXPECT_GE(lastTotal, lastSent);

    ASSERT_EQ(server.received(), 1);
    // The envelope holds the bare addresses given to the server, while the headers checked below
    // keep the display names and quotes as written.
    const QJsonObject envelope = server.envelope(1);
    EXPECT_EQ(envelope[u"from"].toString(), "ventas@empresa.com");
    EXPECT_EQ(envelope[u"to"].toArray(), QJsonArray({ "ana@cliente.com", "luis@cliente.com" }));
    EXPECT_TRUE(envelope[u"authenticated"].toBool());

    const QJsonObject got = server.message(1);
    EXPECT_EQ(got[u"subject"].toString().toStdString(), m.subject.toStdString());
    EXPECT_EQ(got[u"from"].toString().toStdString(), m.from.toStdString());
    EXPECT_EQ(
        got[u"to"].toArray(), QJsonArray({ "ana@cliente.com", "\"Luis, Gerente\" <luis@cliente.com>" }));
    EXPECT_FALSE(got[u"date"].toString().isEmpty());
    EXPECT_EQ(got[u"body"].toString().toStdString(), m.body.toStdString());
    const QJsonArray attachments = got[u"attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject pdfPart = attachments[0].toObject();
    EXPECT_EQ(pdfPart[u"filename"].toString(), "Ventas de mayo.pdf");
    EXPECT_EQ(pdfPart[u"content_type"].toString(), "application/pdf");
    // The attachment comes back base64-encoded; decoding it must give the PDF byte for byte.
    EXPECT_EQ(QByteArray::fromBase64(pdfPart[u"data"].toString().toLatin1()), fileBytes(pdfPath));
}

TEST(MailSender, FailuresSayWhatWentWrongInSpanishAndNeverShowThePassword)
{
    SmtpServer server(kLogin, kPassword);
    if (!server.running())
        GTEST_SKIP() << "no Python with aiosmtpd";
    SilentServer silent;
    // A port nothing listens on, so connecting fails at once with a refusal.
    const int refused = closedPort();

    MailServer wrongPassword = localServer(server.port());
    wrongPassword.login = kLogin;
    wrongPassword.password = QStringLiteral("otra-clave");
    // Copied from the wrong-password entry and then given the right password, so the two differ
    // only in the password.
    MailServer rightLogin = wrongPassword;
    rightLogin.password = kPassword;
    MailServer quiet = localServer(silent.port());
    quiet.timeoutSeconds = 2;
    MailMessage rejected = simpleMessage();
    // The test server refuses the second recipient; the first one is valid.
    rejected.to = { QStringLiteral("ana@cliente.com"), QStringLiteral("rechazado@cliente.com") };
    MailServer noHost = rightLogin;
    noHost.host.clear();
    MailMessage missingFile = simpleMessage();
    // An attachment path that does not exist, to fail while the message is assembled.
    missingFile.attachments.push_back({ QStringLiteral("/no/existe.pdf"), {}, "application/pdf" });

    const struct {
        const char* what;
        MailServer server;
        MailMessage message;
        QString expected;
    } cases[] = {
        { "nothing listens", localServer(refused), simpleMessage(),
            QStringLiteral("No se pudo conectar con el servidor de correo \"127.0.0.1\", puerto %1: %2")
                .arg(refused)
                .arg(qt_error_string(ECONNREFUSED)) },
        { "the server never answers", quiet, simpleMessage(),
            QStringLiteral("El servidor de correo \"127.0.0.1\" no respondió en 2 segundos") },
        { "wrong password", wrongPassword, simpleMessage(),
            QStringLiteral(
                "El servidor de correo \"127.0.0.1\" no aceptó el usuario \"ventas\" o su contraseña") },
        { "refused recipient", rightLogin, rejected,
            QStringLiteral(
                "El servidor de correo \"127.0.0.1\" rechazó el destinatario rechazado@cliente.com: "
                "550 5.1.1 Mailbox unavailable") },
        { "unreadable attachment", rightLogin, missingFile,
            QStringLiteral("No se pudo leer el archivo adjunto \"/no/existe.pdf\"") },
        { "no server", noHost, simpleMessage(), QStringLiteral("Escriba el servidor de correo") },
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        // The return value is ignored; every case here is expected to throw, and messageOf turns
        // the throw into text.
        const QString message = messageOf([&] { sendMail(c.server, c.message); });
        EXPECT_EQ(message.toStdString(), c.expected.toStdString()) << c.what;
        // No error text may repeat the password, whatever step failed.
        EXPECT_FALSE(message.contains(kPassword)) << c.what;
        // Within the server's timeout, not curl's defaults of minutes.
        EXPECT_LT(clock.elapsed(), 8000) << c.what;
    }
    // Nothing was delivered in any case, not even to the valid recipient of the refused-recipient
    // case, so one refused recipient stops the whole message.
    EXPECT_EQ(server.received(), 0);
}

TEST(MailSender, AddressesThatCouldNotBeSentAreRefusedBeforeConnecting)
{
    const struct {
        const char* text;
        QStringList expected;
    } good[] = {
        { "ana@cliente.com", { "ana@cliente.com" } },
        { " ana@cliente.com ; luis@cliente.com,", { "ana@cliente.com", "luis@cliente.com" } },
        { "\"Pérez, Ana\" <ana@cliente.com>", { "\"Pérez, Ana\" <ana@cliente.com>" } },
        { "Ana Muñoz <ana@cliente.com>", { "Ana Muñoz <ana@cliente.com>" } },
    };
    // Surrounding spaces are trimmed, empty pieces between separators are dropped, and a comma
    // inside quotes does not split.
    for (const auto& c : good)
        EXPECT_EQ(mailAddresses(QString::fromUtf8(c.text)), c.expected) << c.text;

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        { "", "Escriba al menos una dirección de correo" },
        { " ; ", "Escriba al menos una dirección de correo" },
        { "ana", "\"ana\" no es una dirección de correo válida" },
        { "ana@", "\"ana@\" no es una dirección de correo válida" },
        { "ana luis@cliente.com", "\"ana luis@cliente.com\" no es una dirección de correo válida" },
        { "ana@cliente.com>\r\nRCPT TO:<otro@x.com", "no es una dirección de correo válida" },
        { "Ana <ana@cliente.com", "\"Ana <ana@cliente.com\" no es una dirección de correo válida" },
    };
    for (const auto& c : bad) {
        const QString message = messageOf([&] { mailAddresses(QString::fromUtf8(c.text)); });
        // Only the fragment is checked, since the full message quotes the input in its own way.
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message)))
            << c.text << ": " << message.toStdString();
    }

    // A sender or a recipient that would end a header line is refused before any connection.
    MailMessage injected = simpleMessage();
    injected.from = QStringLiteral("ventas@empresa.com\r\nBcc: todos@x.com");
    EXPECT_TRUE(messageOf([&] {
        // The target is a closed port: if the sender were not checked before connecting, the error
        // would be a refused connection and would not end with the address message.
        sendMail(localServer(closedPort()), injected);
    }).endsWith(QStringLiteral("no es una dirección de correo válida")));
}

TEST(MailSender, CancellingStopsBeforeTheServerTakesTheMessage)
{
    SmtpServer server;
    if (!server.running())
        GTEST_SKIP() << "no Python with aiosmtpd";
    int calls = 0;
    // The callback refuses on its first call, so sendMail returns false.
    EXPECT_FALSE(sendMail(localServer(server.port()), simpleMessage(), [&](qint64, qint64) {
        ++calls;
        return false;
    }));
    // The callback must have been asked at least once, and the server must have taken no message.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(server.received(), 0);
}

} // namespace
