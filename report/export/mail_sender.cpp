/*
 * Sends a plain-text message with file attachments over SMTP through libcurl, and checks the
 * addresses it goes to. sendMail validates the sender, recipients, host and attachments before any
 * network work. It then sets up one curl easy handle: the URL and TLS mode from the port, the
 * envelope sender and recipients, the headers, and a MIME body of a quoted-printable text part
 * followed by a base64 part per file. While curl_easy_perform runs, onDebug follows the SMTP
 * dialogue in a Conversation so that fail can name what was refused, and onProgress forwards byte
 * counts to the caller and turns its false into a cancel.
 */
#include "mail_sender.h"

#include "error.h"
#include "export_format.h"
#include "text_encoding.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cstdlib>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace quelvar::report {

namespace {

    // One entry of a From or To field split in two: the display name goes only into headers, the
    // bare address into the SMTP envelope as well.
    struct Address {
        QString name; // may be empty
        QString address;
    };

    // Nothing that could end a header line or an SMTP command can pass as an address.
    const QRegularExpression& addressPattern()
    {
        static const QRegularExpression pattern(
            QStringLiteral("^[^\\s@<>(),;:\"\\[\\]\\\\]+@[^\\s@<>(),;:\"\\[\\]\\\\]+$"));
        return pattern;
    }

    Address parseAddress(const QString& text)
    {
        // The address part may hold no angle brackets, so the match splits at the last '<' of a
        // text that ends in '>'.
        static const QRegularExpression named(QStringLiteral("^(.*)<([^<>]*)>$"));
        const QString trimmed = text.trimmed();
        Address a;
        const QRegularExpressionMatch m = named.match(trimmed);
        if (m.hasMatch()) {
            a.name = m.captured(1).trimmed();
            a.address = m.captured(2).trimmed();
        } else {
            a.address = trimmed;
        }
        // Only one pair of surrounding quotes is removed; quotes inside stay and mailbox escapes
        // them again.
        if (a.name.size() >= 2 && a.name.startsWith(u'"') && a.name.endsWith(u'"'))
            a.name = a.name.mid(1, a.name.size() - 2);
        // A control character such as CR or LF in the name could end the header line, so it is
        // refused like a bad address.
        bool control = false;
        for (const QChar c : a.name)
            control = control || c.category() == QChar::Other_Control;
        if (control || !addressPattern().match(a.address).hasMatch())
            throw Error(QStringLiteral("\"%1\" no es una dirección de correo válida").arg(trimmed));
        return a;
    }

    bool isAscii(QStringView text)
    {
        for (const QChar c : text) {
            if (c.unicode() >= 0x80)
                return false;
        }
        return true;
    }

    // RFC 2047 encoded words, each short enough for a header line, split between characters.
    QByteArray encodedWords(const QString& text)
    {
        // Each word carries at most 45 bytes of UTF-8, whose base64 is 60 characters; with the 12
        // of "=?UTF-8?B?" and "?=" a word takes 72, and 73 with the folding space. Words are
        // joined by CRLF and a space, which folds the header onto continuation lines.
        QByteArray out;
        QString piece;
        const auto flush = [&] {
            if (piece.isEmpty())
                return;
            if (!out.isEmpty())
                out += "\r\n ";
            out += "=?UTF-8?B?" + piece.toUtf8().toBase64() + "?=";
            piece.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is taken as one character so that no word splits the UTF-8 bytes of
            // one code point; a high surrogate in the last position is taken alone.
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QStringView c = QStringView(text).mid(i, n);
            // Example: fifteen 3-byte characters fill exactly 45 bytes, so the sixteenth starts a
            // new word. A character is at most 4 bytes, so every word gets at least one.
            if (piece.toUtf8().size() + c.toUtf8().size() > 45)
                flush();
            piece += c;
            // Steps over the low surrogate already added with its pair.
            i += n - 1;
        }
        flush();
        return out;
    }

    // Runs of CR, LF and tab become one space so the subject stays on a single header line. ASCII
    // text goes out unchanged; anything else is sent as encoded words.
    QByteArray headerText(const QString& text)
    {
        QString single = text;
        single.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]+")), QStringLiteral(" "));
        return isAscii(single) ? single.toLatin1() : encodedWords(single);
    }

    // Builds the header form of an address. An ASCII name is quoted with backslash and quote
    // escaped, so Ana "A" becomes "Ana \"A\"" <addr>; any other name goes as encoded words, which
    // are not quoted. Without a name only the bare address is returned.
    QByteArray mailbox(const Address& a)
    {
        if (a.name.isEmpty())
            return a.address.toLatin1();
        QByteArray name;
        if (isAscii(a.name)) {
            QString quoted = a.name;
            quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
            name = '"' + quoted.toLatin1() + '"';
        } else {
            name = encodedWords(a.name);
        }
        return name + " <" + a.address.toLatin1() + '>';
    }

    // Mail programs read attachment names without RFC 2231 reliably only in ASCII.
    QByteArray asciiFileName(const QString& fileName)
    {
        // Normalization form D splits accented letters into a base letter and a combining mark;
        // dropping the marks turns "Año.pdf" into "Ano.pdf". Any other character outside printable
        // ASCII, and quote or backslash, becomes '_', so "€.pdf" becomes "_.pdf".
        QByteArray out;
        for (const QChar c : fileName.normalized(QString::NormalizationForm_D)) {
            if (c.category() == QChar::Mark_NonSpacing)
                continue;
            const char16_t u = c.unicode();
            out += u >= 0x20 && u < 0x7F && u != u'"' && u != u'\\' ? char(u) : '_';
        }
        return out;
    }

    // The C locale gives English day and month names whatever the user's locale. offsetFromUtc is
    // in seconds; for UTC-3:30 offset is -210 minutes, giving hours 3 and minutes 30 and the zone
    // "-0330".
    QByteArray dateHeader()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const int offset = now.offsetFromUtc() / 60;
        const int hours = std::abs(offset) / 60;
        const int minutes = std::abs(offset) % 60;
        return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1()
            + (offset < 0 ? '-' : '+') + QByteArray::number(hours).rightJustified(2, '0')
            + QByteArray::number(minutes).rightJustified(2, '0');
    }

    // call_once runs curl_global_init at most once per process, before the first handle is made,
    // even when several threads send at the same time.
    void initCurl()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    // Lets unique_ptr free each of the three curl object kinds with its own release function.
    struct CurlDeleter {
        void operator()(CURL* c) const { curl_easy_cleanup(c); }
        void operator()(curl_mime* m) const { curl_mime_free(m); }
        void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    };
    template <class T> using CurlPtr = std::unique_ptr<T, CurlDeleter>;

    // curl_slist_append returns the head of the grown list, which still contains the old nodes, so
    // the owned pointer is released without freeing and replaced by that head. On a null result
    // the old list stays owned as it was.
    void append(CurlPtr<curl_slist>& list, const QByteArray& text)
    {
        if (curl_slist* head = curl_slist_append(list.get(), text.constData())) {
            (void)list.release();
            list.reset(head);
        }
    }

    // What the server refused last, to say so: a refusal that curl got past (EHLO, which it
    // retries as HELO) is forgotten at the next answer, while the QUIT after a failure keeps it.
    // Commands are looked at for their verb and recipient only: the login and the password never
    // leave curl.
    struct Conversation {
        QByteArray command; // MAIL, RCPT, QUIT or empty for any other
        QString recipient; // of the last RCPT
        QByteArray refusedCommand;
        QString refusedRecipient;
        QString refusal; // the server's answer
        // Null when the caller gave no progress callback; onProgress is installed only when it is
        // set.
        const MailProgress* progress = nullptr;
        // Used as the total when curl reports none; filled in by sendMail.
        qint64 estimatedSize = 0;
        // Set only by onProgress, so that sendMail can tell a user cancel apart from other
        // callback aborts.
        bool cancelled = false;
    };

    // curl passes verbose output here: HEADER_IN text is the server's replies, HEADER_OUT the
    // commands sent. A reply starting with 4 or 5 is an SMTP error. For a multi-line reply only
    // the last line is kept: "550-5.1.1 x\n550 5.1.1 User unknown" keeps "550 5.1.1 User unknown";
    // with no newline, lastIndexOf gives -1 and the whole text is kept.
    int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
    {
        auto& c = *static_cast<Conversation*>(user);
        const QByteArray text = QByteArray(data, qsizetype(size)).trimmed();
        if (type == CURLINFO_HEADER_IN && !text.isEmpty()) {
            if (text.startsWith('4') || text.startsWith('5')) {
                c.refusal = QString::fromUtf8(text.mid(text.lastIndexOf('\n') + 1));
                c.refusedCommand = c.command;
                c.refusedRecipient = c.recipient;
            } else if (c.command != "QUIT") {
                c.refusal.clear();
                c.refusedCommand.clear();
            }
        } else if (type == CURLINFO_HEADER_OUT) {
            // The first five characters, upper-cased, identify the verb: "MAIL " and "RCPT " with
            // their space, "QUIT" alone because the trimmed line is only that word.
            const QByteArray verb = text.left(5).toUpper();
            c.command = verb == "MAIL " || verb == "RCPT " ? verb.left(4)
                : verb == "QUIT"                           ? verb
                                                           : QByteArray();
            if (c.command == "RCPT") {
                const qsizetype open = text.indexOf('<');
                c.recipient = QString::fromLatin1(text.mid(open + 1, text.indexOf('>') - open - 1));
            }
        }
        return 0;
    }

    // Returning non-zero makes curl stop with CURLE_ABORTED_BY_CALLBACK. Once cancelled is set it
    // stays set, so every later call also returns 1. Taking the larger of the estimate and sent
    // keeps the total from falling below the bytes already sent.
    int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
    {
        auto& c = *static_cast<Conversation*>(user);
        // curl does not know the size of a message it encodes as it goes.
        const qint64 all = total > 0 ? qint64(total) : std::max(c.estimatedSize, qint64(sent));
        if (!(*c.progress)(qint64(sent), all))
            c.cancelled = true;
        return c.cancelled ? 1 : 0;
    }

    // Turns a curl failure into a Spanish Error. The detail prefers the server's last refusal,
    // then curl's error buffer, then curl_easy_strerror. Codes not listed in the switch fall
    // through to the refused command: RCPT names the recipient, MAIL the sender, and anything else
    // gets the general message.
    [[noreturn]] void fail(CURLcode code, CURL* curl, const MailServer& server, const Conversation& c,
        const char* curlText, const Address& from)
    {
        const QString where = QStringLiteral("\"%1\"").arg(server.host);
        const QString detail = !c.refusal.isEmpty()
            ? c.refusal
            : QString::fromUtf8(*curlText ? curlText : curl_easy_strerror(code));
        switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            throw Error(QStringLiteral("No se encontró el servidor de correo %1").arg(where));
        case CURLE_COULDNT_CONNECT: {
            // CURLINFO_OS_ERRNO gives the system error of the failed connect, which names the
            // cause more precisely; when it is 0 the detail is shown instead.
            long osError = 0;
            curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
            throw Error(QStringLiteral("No se pudo conectar con el servidor de correo %1, puerto %2: %3")
                            .arg(where)
                            .arg(server.port)
                            .arg(osError != 0 ? qt_error_string(int(osError)) : detail));
        }
        case CURLE_OPERATION_TIMEDOUT:
            throw Error(QStringLiteral("El servidor de correo %1 no respondió en %2 segundos")
                            .arg(where)
                            .arg(server.timeoutSeconds));
        case CURLE_LOGIN_DENIED:
            throw Error(QStringLiteral("El servidor de correo %1 no aceptó el usuario \"%2\" o su contraseña")
                            .arg(where, server.login));
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_USE_SSL_FAILED:
            throw Error(QStringLiteral("No se pudo establecer una conexión segura con el servidor de correo "
                                       "%1: %2")
                            .arg(where, detail));
        case CURLE_READ_ERROR:
            throw Error(QStringLiteral("No se pudo leer el archivo adjunto: %1").arg(detail));
        default:
            break;
        }
        if (c.refusedCommand == "RCPT")
            throw Error(QStringLiteral("El servidor de correo %1 rechazó el destinatario %2: %3")
                            .arg(where, c.refusedRecipient, detail));
        if (c.refusedCommand == "MAIL")
            throw Error(QStringLiteral("El servidor de correo %1 rechazó el remitente %2: %3")
                            .arg(where, from.address, detail));
        throw Error(QStringLiteral("No se pudo enviar el correo por el servidor %1: %2").arg(where, detail));
    }

} // namespace

QStringList mailAddresses(const QString& text)
{
    // A name in quotes may hold a comma: "Pérez, Ana" <ana@cliente.com>.
    QStringList parts(1);
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && (c == u',' || c == u';'))
            parts.push_back({});
        else
            parts.back() += c;
    }
    QStringList addresses;
    for (const QString& part : parts) {
        if (part.trimmed().isEmpty())
            continue;
        parseAddress(part);
        addresses.push_back(part.trimmed());
    }
    if (addresses.isEmpty())
        throw Error(QStringLiteral("Escriba al menos una dirección de correo"));
    return addresses;
}

// Every entry is checked, in the order sender, recipients, host, attachments, before curl is
// touched, so a bad entry throws without a connection being made.
bool sendMail(const MailServer& server, const MailMessage& message, const MailProgress& progress)
{
    if (message.from.trimmed().isEmpty())
        throw Error(QStringLiteral("Escriba la dirección del remitente"));
    const Address from = parseAddress(message.from);
    std::vector<Address> to;
    for (const QString& text : message.to)
        to.push_back(parseAddress(text));
    if (to.empty())
        throw Error(QStringLiteral("Escriba al menos una dirección de correo"));
    if (server.host.trimmed().isEmpty())
        throw Error(QStringLiteral("Escriba el servidor de correo"));
    // Whitespace, '/', '@', '?' or '#' would change the meaning of the URL built below, so such a
    // host is refused.
    if (server.host.contains(QRegularExpression(QStringLiteral("[\\s/@?#]"))))
        throw Error(QStringLiteral("\"%1\" no es un nombre de servidor válido").arg(server.host));
    for (const MailAttachment& a : message.attachments) {
        if (!QFileInfo(a.path).isReadable())
            throw Error(QStringLiteral("No se pudo leer el archivo adjunto \"%1\"").arg(a.path));
    }

    initCurl();
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl)
        throw Error(QStringLiteral("No se pudo preparar el envío del correo"));
    CURL* c = curl.get();

    // A host with a colon is taken as an IPv6 literal and put in brackets, as URLs require: "::1"
    // becomes "[::1]".
    const QString host
        = server.host.trimmed().contains(u':') ? u'[' + server.host.trimmed() + u']' : server.host.trimmed();
    // Port 465 uses smtps with TLS from the start; any other port uses smtp with CURLUSESSL_TRY,
    // which upgrades with STARTTLS when the server offers it and otherwise goes on in plain text.
    const QByteArray url = (server.port == 465 ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://"))
        + host.toUtf8() + ':' + QByteArray::number(server.port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    if (server.port != 465)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    const QByteArray login = server.login.toUtf8();
    const QByteArray password = server.password.toUtf8();
    // Without a login no credentials are set, so curl sends no AUTH.
    if (!login.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // A slow link may take long over a big attachment; what counts is a server that goes quiet.
    const long timeout = std::max(1, server.timeoutSeconds);
    // A setting of 0 or less is raised to 1 second. The same limit applies to connecting and to
    // each server reply.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // The transfer is aborted only when it sends less than 1 byte per second for the whole
    // timeout. No overall time limit is set, so a long upload that keeps moving is never cut off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
    // Keeps curl from using signals for its timeouts, which would disturb other threads of the
    // program.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    // The envelope carries only bare addresses in angle brackets; display names appear only in the
    // headers below.
    const QByteArray mailFrom = '<' + from.address.toLatin1() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    CurlPtr<curl_slist> recipients;
    for (const Address& a : to)
        append(recipients, '<' + a.address.toLatin1() + '>');
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    // Every recipient goes into one To header, folded one per line with ",\r\n ".
    QByteArray toHeader = "To: ";
    for (std::size_t i = 0; i < to.size(); ++i)
        toHeader += (i > 0 ? ",\r\n " : "") + mailbox(to[i]);
    // The Message-ID takes the domain after the sender's '@'; the UUID makes it unique to each
    // message.
    const QByteArray domain = from.address.section(u'@', 1).toLatin1();
    CurlPtr<curl_slist> headers;
    // For an SMTP MIME post, curl sends the CURLOPT_HTTPHEADER list as the message's top-level
    // headers.
    for (const QByteArray& h : { "Date: " + dateHeader(), "From: " + mailbox(from), toHeader,
             "Subject: " + headerText(message.subject),
             "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain + '>' })
        append(headers, h);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // The text part comes first and the attachments follow, so mail programs show the text as the
    // message.
    CurlPtr<curl_mime> mime(curl_mime_init(c));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    QString body = message.body;
    // CRLF is folded to LF first and every LF then becomes CRLF, so "a\r\nb\nc" gives
    // "a\r\nb\r\nc" with no doubled CR; a lone CR stays as it is.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    const QByteArray bodyBytes = body.toUtf8();
    curl_mime_data(text, bodyBytes.constData(), size_t(bodyBytes.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    for (const MailAttachment& a : message.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (curl_mime_filedata(part, QFile::encodeName(a.path).constData()) != CURLE_OK)
            throw Error(QStringLiteral("No se pudo leer el archivo adjunto \"%1\"").arg(a.path));
        // The recipient sees the given fileName, or else the last component of the path, made
        // ASCII by asciiFileName.
        const QString shown = a.fileName.isEmpty() ? QFileInfo(a.path).fileName() : a.fileName;
        curl_mime_filename(part, asciiFileName(shown).constData());
        curl_mime_type(
            part, a.contentType.isEmpty() ? "application/octet-stream" : a.contentType.constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    Conversation conversation;
    // curl calls the debug function only with verbose output on; onDebug keeps the SMTP replies in
    // memory and prints nothing.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &conversation);
    if (progress) {
        conversation.progress = &progress;
        // Base64 takes 4 bytes for 3 and a line break for 76.
        conversation.estimatedSize = bodyBytes.size() * 3 + 2048;
        for (const MailAttachment& a : message.attachments)
            conversation.estimatedSize += (QFileInfo(a.path).size() + 2) / 3 * 4 * 78 / 76;
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &conversation);
    }
    // Zeroed so that an empty buffer tells fail to fall back to curl_easy_strerror.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode result = curl_easy_perform(c);
    // Only an abort that onProgress asked for counts as a cancel. Every other failure goes to
    // fail, which throws; the CurlPtr owners free the handle, lists and MIME on both paths.
    if (result == CURLE_ABORTED_BY_CALLBACK && conversation.cancelled)
        return false;
    if (result != CURLE_OK)
        fail(result, c, server, conversation, errorText, from);
    return true;
}

// prn and txt are plain text whose charset depends on the "OEMCodepage" option through
// textCharset. Other formats are looked up in the table by id, and an unknown id gets
// application/octet-stream.
QByteArray attachmentContentType(const ExportFormat& format, const QVariantMap& options)
{
    const QString id = format.id();
    if (id == u"prn" || id == u"txt")
        return "text/plain; charset=" + textCharset(options.value(QStringLiteral("OEMCodepage")).toBool());
    static const struct {
        const char16_t* id;
        const char* type;
    } types[] = {
        { u"pdf", "application/pdf" },
        { u"odt", "application/vnd.oasis.opendocument.text" },
        { u"ods", "application/vnd.oasis.opendocument.spreadsheet" },
        { u"csv", "text/csv" },
        { u"rtf", "application/rtf" },
        { u"xml", "application/xml" },
        { u"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
        { u"html", "text/html" },
    };
    for (const auto& t : types) {
        if (id == t.id)
            return t.type;
    }
    return "application/octet-stream";
}

} // namespace quelvar::report
