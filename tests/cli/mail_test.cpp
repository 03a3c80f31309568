// The listing or the rows mailed through a local SMTP server, as a scheduled report sends them.
#include "batch_fixture.h"

#include "demo_installation.h"
#include "smtp_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace quelvar::testing {
namespace {

    using MailTest = BatchTest;

    // The account the SMTP server is built to accept. Its password is checked against stderr
    // below.
    const QString kLogin = QStringLiteral("reportes");
    const QString kMailPassword = QStringLiteral("Correo-Secreto-93");

    // Two recipients in one comma-separated argument, and a sender with a display name; the first
    // test expects two envelope recipients from this.
    QStringList mailArguments(int port)
    {
        return { QStringLiteral("--enviar"), QStringLiteral("ana@cliente.com, luis@cliente.com"),
            QStringLiteral("--remitente"), QStringLiteral("Reportes <reportes@empresa.com>"),
            QStringLiteral("--smtp-servidor"), QStringLiteral("127.0.0.1"), QStringLiteral("--smtp-puerto"),
            QString::number(port) };
    }

    // The server reports each attachment's bytes as base64 under "data".
    QByteArray attachmentData(const QJsonObject& attachment)
    {
        return QByteArray::fromBase64(attachment.value(QStringLiteral("data")).toString().toLatin1());
    }

    // An authenticated send of a PDF, checked through the envelope, the subject and the body, then
    // the attachment decoded and read back with pdftotext.
    TEST_F(MailTest, TheListingArrivesAttachedAndNothingIsLeftBehind)
    {
        SmtpServer server(kLogin, kMailPassword);
        // Without the helper server the test cannot run, so it skips.
        if (!server.running())
            GTEST_SKIP() << "no Python with aiosmtpd";
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("QUELVAR_SMTP_CLAVE"), kMailPassword);
        // TMPDIR inside the test's out folder shows whether a temporary attachment file is
        // removed: at the end only recibido.pdf, written by the test itself, may be there.
        env.insert(QStringLiteral("TMPDIR"), outPath(QString()));
        const BatchResult r = run(demoArguments() + mailArguments(server.port())
                + QStringList { QStringLiteral("--smtp-usuario"), kLogin, QStringLiteral("--formato"),
                    QStringLiteral("pdf"), QStringLiteral("--titulo"),
                    QStringLiteral("Ventas del trimestre") },
            env);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(kMailPassword));
        // Exactly one message, whatever the recipient count.
        ASSERT_EQ(server.received(), 1);

        const QJsonObject envelope = server.envelope(1);
        EXPECT_TRUE(envelope.value(QStringLiteral("authenticated")).toBool());
        EXPECT_EQ(envelope.value(QStringLiteral("to")).toArray().size(), 2);
        const QJsonObject message = server.message(1);
        const QString subject = message.value(QStringLiteral("subject")).toString();
        // The subject begins with the --titulo text followed by the company code.
        EXPECT_TRUE(subject.startsWith(QStringLiteral("Ventas del trimestre, compañía 001")))
            << subject.toStdString();
        const QString body = message.value(QStringLiteral("body")).toString();
        // No --desde or --hasta was given, so the body names the default channel range.
        EXPECT_TRUE(body.contains(QStringLiteral("canales 0 a 999999"))) << body.toStdString();
        EXPECT_FALSE(body.contains(kPassword));
        const QJsonArray attachments = message.value(QStringLiteral("attachments")).toArray();
        ASSERT_EQ(attachments.size(), 1);
        const QJsonObject pdf = attachments[0].toObject();
        EXPECT_EQ(pdf.value(QStringLiteral("filename")).toString(), QStringLiteral("ventascanal.pdf"));
        EXPECT_EQ(pdf.value(QStringLiteral("content_type")).toString(), QStringLiteral("application/pdf"));
        QFile received(outPath(QStringLiteral("recibido.pdf")));
        ASSERT_TRUE(received.open(QIODevice::WriteOnly));
        received.write(attachmentData(pdf));
        received.close();
        // The demo company's name in the decoded PDF shows it is the real listing.
        EXPECT_TRUE(pdfText(received.fileName()).contains(QString::fromUtf16(demo::FirstCompanyName)));
        // The attachment's file was a temporary one.
        EXPECT_EQ(QDir(outPath(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("recibido.pdf") });
    }

    // With both --salida and mail, the file on disk and the attachment must share name and bytes,
    // and --asunto and --mensaje replace the subject and body.
    TEST_F(MailTest, WrittenAndSentTheSameBytes)
    {
        SmtpServer server;
        if (!server.running())
            GTEST_SKIP() << "no Python with aiosmtpd";
        const QString file = outPath(QStringLiteral("ventas-del-mes.csv"));
        const BatchResult r = run(demoArguments() + mailArguments(server.port())
            + QStringList { QStringLiteral("--formato"), QStringLiteral("datos-csv"),
                QStringLiteral("--salida"), file, QStringLiteral("--asunto"),
                QStringLiteral("Filas de ventas"), QStringLiteral("--mensaje"),
                QStringLiteral("Las filas del trimestre.") });
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        ASSERT_EQ(server.received(), 1);
        const QJsonObject message = server.message(1);
        EXPECT_EQ(message.value(QStringLiteral("subject")).toString(), QStringLiteral("Filas de ventas"));
        EXPECT_EQ(message.value(QStringLiteral("body")).toString().trimmed(),
            QStringLiteral("Las filas del trimestre."));
        // Index 0 is the only attachment; a missing one would compare an empty object.
        const QJsonObject csv = message.value(QStringLiteral("attachments")).toArray()[0].toObject();
        EXPECT_EQ(csv.value(QStringLiteral("filename")).toString(), QStringLiteral("ventas-del-mes.csv"));
        EXPECT_EQ(csv.value(QStringLiteral("content_type")).toString(), QStringLiteral("text/csv"));
        // Decoded attachment bytes against the written file, byte for byte.
        EXPECT_EQ(attachmentData(csv), fileBytes(file));
    }

    // Every case must end the run before any message is accepted, so the server ends with zero
    // received.
    TEST_F(MailTest, WhatStopsTheSending)
    {
        SmtpServer server;
        if (!server.running())
            GTEST_SKIP() << "no Python with aiosmtpd";
        const QStringList rows { QStringLiteral("--formato"), QStringLiteral("datos-txt") };
        QStringList refused = mailArguments(server.port());
        // Index 1 is the value after --enviar, so only the recipient changes.
        refused[1] = QStringLiteral("rechazado@cliente.com");
        struct Case {
            const char* what;
            QStringList arguments;
            int exitCode;
            const char* message;
        };
        // Exit 4 where sending failed, 2 for a login given without its password, 1 when there are
        // no rows to send.
        const Case cases[] = {
            { "a refused recipient", refused + rows, 4, "rechazado@cliente.com" },
            { "nobody listening", mailArguments(closedPort()) + rows, 4,
                "No se pudo conectar con el servidor de correo" },
            { "an account without its password",
                mailArguments(server.port()) + rows
                    + QStringList { QStringLiteral("--smtp-usuario"), kLogin },
                2, "Falta la contraseña de la cuenta de correo" },
            { "no rows to send", mailArguments(server.port()) + rows + QStringList { "--desde", "900000" }, 1,
                "No hay datos que cumplan con los rangos indicados." },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const BatchResult r = run(demoArguments() + c.arguments);
            EXPECT_EQ(r.exitCode, c.exitCode);
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        }
        EXPECT_EQ(server.received(), 0);
    }

} // namespace
} // namespace quelvar::testing
