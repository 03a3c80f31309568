// Sending a message with files attached through an SMTP server, with no user interface: the
// preview's e-mail export and the batch command share it.
//
//     MailServer server { "correo.empresa.com", 25, "ventas", password, 60 };
//     MailMessage message { "ventas@empresa.com", mailAddresses("ana@cliente.com; luis@cliente.com"),
//         "Ventas de mayo", "Adjunto el reporte.", { { path, "ventas.pdf", "application/pdf" } } };
//     sendMail(server, message); // throws Error with the Spanish reason when it was not sent
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace quelvar::report {

class ExportFormat;

/// The SMTP server and the account on it.
struct MailServer {
    QString host; ///< name or address
    int port = 25; ///< 465 speaks TLS from the start; on other ports STARTTLS is used when offered
    QString login; ///< empty: the server is used without logging in
    QString password; ///< goes to the server only: never into a message, a file or a log
    int timeoutSeconds = 60; ///< for connecting and for each answer of the server
};

/// A file sent with the message.
struct MailAttachment {
    QString path; ///< the file to read
    QString fileName; ///< the name the recipient sees
    QByteArray contentType; ///< such as "application/pdf" (see attachmentContentType)
};

struct MailMessage {
    QString from; ///< "ventas@empresa.com" or "Ventas <ventas@empresa.com>"
    QStringList to; ///< each written as `from` is
    QString subject; ///< any text; line breaks become spaces
    QString body; ///< plain text
    std::vector<MailAttachment> attachments;
};

/// Bytes sent so far and in all (0 while unknown); returning false cancels the sending.
using MailProgress = std::function<bool(qint64 sent, qint64 total)>;

/// Sends `message` through `server`. Returns true when the server took the message for all its
/// recipients, false when `progress` cancelled. Throws Error with a Spanish message when an
/// address is not valid, an attachment cannot be read, or the server cannot be reached, does not
/// answer in time, refuses the login, the sender, a recipient or the message.
bool sendMail(const MailServer& server, const MailMessage& message, const MailProgress& progress = {});

/// The addresses of a field such as "Para", separated by commas or semicolons. Throws Error
/// naming the first entry that is not an address.
QStringList mailAddresses(const QString& text);

/// The content type of the file that `format` writes with `options`.
QByteArray attachmentContentType(const ExportFormat& format, const QVariantMap& options);

} // namespace quelvar::report
