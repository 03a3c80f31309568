/*
 * Builds OpenDocument zip packages with libzip and provides the XML escaping that the ODF writers
 * use for their text. add keeps a part's bytes in memory, and addStream hands out an open
 * temporary file that the caller fills. Nothing is zipped until close, which writes the manifest,
 * flushes the streams and then writes every entry into the target's temporary path. xmlEscaped and
 * odfText both read text through codePointAt and allowedInXml, so both drop anything XML 1.0
 * cannot hold.
 */
#include "odf_package.h"

#include "target_file.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryFile>
#include <zip.h>

namespace quelvar::report {

const char* const kOdfNamespaces = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                   "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                                   "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                                   "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                                   "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                                   "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                                   "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                                   "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                   "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                   "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
                                   "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\"";

const char* const kOdfVersion = "1.2";

namespace {

    // The XML 1.0 Char ranges: tab, LF, CR, 0x20–0xD7FF, 0xE000–0xFFFD and 0x10000–0x10FFFF.
    // Surrogate code points and 0xFFFE/0xFFFF fall outside, which is why codePointAt returns
    // 0xFFFF for an unpaired half.
    bool allowedInXml(char32_t c)
    {
        return c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    }

    // One character of `text` at `i`, a surrogate pair as one; unpaired halves are 0xFFFF, which
    // XML does not allow.
    char32_t codePointAt(QStringView text, qsizetype& i)
    {
        // Advances i by one unit, or by two for a valid surrogate pair.
        const QChar c = text[i++];
        if (!c.isSurrogate())
            return c.unicode();
        if (c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate())
            return QChar::surrogateToUcs4(c, text[i++]);
        return 0xFFFF;
    }

    // The apostrophe is left as it is, so escaped text belongs in double-quoted attributes, as
    // every attribute in this file is. A character outside allowedInXml is dropped without a
    // trace.
    void appendEscaped(QString& out, char32_t c)
    {
        switch (c) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        default:
            if (allowedInXml(c))
                out += QStringView(QChar::fromUcs4(c));
        }
    }

    // libzip system errors, such as a file that cannot be opened, are described from their errno
    // by qt_error_string; other errors use libzip's own text.
    QString reasonOf(zip_error_t* error)
    {
        if (zip_error_system_type(error) == ZIP_ET_SYS)
            return qt_error_string(zip_error_code_system(error));
        return QString::fromUtf8(zip_error_strerror(error));
    }

} // namespace

QString xmlEscaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();)
        appendEscaped(out, codePointAt(text, i));
    return out;
}

// Example: "a   b" filters to itself; at the run of three spaces keepFirst is true, so one real
// space is written and two are counted, giving "a <text:s text:c=\"2\"/>b". A leading run of two
// gives "<text:s text:c=\"2\"/>" followed by the rest.
QString odfText(QStringView raw)
{
    // Dropped first, so that spaces either side of a forbidden character still make one run.
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size();) {
        const char32_t c = codePointAt(raw, i);
        if (allowedInXml(c))
            text += QStringView(QChar::fromUcs4(c));
    }
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u' ') {
            // One space stays a character unless it leads the paragraph; the rest of a run is
            // counted, since readers fold a run into one space.
            qsizetype run = 1;
            while (i + run < text.size() && text[i + run] == u' ')
                ++run;
            const bool keepFirst = i > 0;
            if (keepFirst)
                out += u' ';
            const qsizetype counted = keepFirst ? run - 1 : run;
            if (counted == 1)
                out += QStringLiteral("<text:s/>");
            else if (counted > 1)
                out += QStringLiteral("<text:s text:c=\"%1\"/>").arg(counted);
            i += run;
        } else if (c == u'\t') {
            out += QStringLiteral("<text:tab/>");
            ++i;
        } else if (c == u'\n' || c == u'\r') {
            out += QStringLiteral("<text:line-break/>");
            // A CRLF pair makes one line break; a lone CR or LF makes one each.
            i += c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        } else {
            // Read again by code point so that a surrogate pair stays whole; the first pass
            // already removed everything that allowedInXml refuses.
            appendEscaped(out, codePointAt(text, i));
        }
    }
    return out;
}

// The same local timestamp serves as creation date and dc:date; title and author are escaped for
// element content.
QByteArray odfMeta(const QString& title, const QString& author)
{
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta " + QByteArray(kOdfNamespaces)
        + " office:version=\"" + kOdfVersion
        + "\"><office:meta><meta:generator>Quelvar Resumen ventas por canal</meta:generator><dc:title>"
        + xmlEscaped(title).toUtf8() + "</dc:title><meta:initial-creator>" + xmlEscaped(author).toUtf8()
        + "</meta:initial-creator><dc:creator>" + xmlEscaped(author).toUtf8()
        + "</dc:creator><meta:creation-date>" + now.toUtf8() + "</meta:creation-date><dc:date>" + now.toUtf8()
        + "</dc:date></office:meta></office:document-meta>\n";
}

// Only keeps the target by reference, so the target must outlive the package; no file is opened
// until close.
OdfPackage::OdfPackage(TargetFile& target, const QString& mediaType)
    : m_target(target)
    , m_mediaType(mediaType)
{
}

OdfPackage::~OdfPackage() = default;

// The bytes stay in m_parts until close; a null stream marks an in-memory part.
void OdfPackage::add(const QString& name, const QByteArray& bytes, const QString& mediaType)
{
    m_parts.push_back({ name, mediaType, bytes, nullptr });
}

// The part owns its QTemporaryFile through a unique_ptr, so the returned reference stays valid
// when later parts make the vector move its elements.
QIODevice& OdfPackage::addStream(const QString& name, const QString& mediaType)
{
    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open())
        m_target.fail(file->errorString());
    m_parts.push_back({ name, mediaType, {}, std::move(file) });
    return *m_parts.back().stream;
}

// The manifest lists the root "/" with the package media type, then every added part with its own
// type; the mimetype and manifest entries are not listed.
void OdfPackage::close()
{
    QByteArray manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
                          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                          "manifest:version=\""
        + QByteArray(kOdfVersion) + "\">\n <manifest:file-entry manifest:full-path=\"/\" manifest:version=\""
        + kOdfVersion + "\" manifest:media-type=\"" + xmlEscaped(m_mediaType).toUtf8() + "\"/>\n";
    for (const Part& p : m_parts) {
        manifest += " <manifest:file-entry manifest:full-path=\"" + xmlEscaped(p.name).toUtf8()
            + "\" manifest:media-type=\"" + xmlEscaped(p.mediaType).toUtf8() + "\"/>\n";
    }
    manifest += "</manifest:manifest>\n";
    // The mimetype entry holds only the media type bytes, with no line break.
    const QByteArray mimetype = m_mediaType.toUtf8();

    for (const Part& p : m_parts) {
        // Each stream is flushed so that zip_source_file reads its full contents, and a write
        // error is reported through the target before the zip is made.
        if (p.stream && (!p.stream->flush() || p.stream->error() != QFileDevice::NoError))
            m_target.fail(p.stream->errorString());
    }

    int code = 0;
    // ZIP_TRUNCATE empties whatever is already at the temporary path.
    zip_t* archive
        = zip_open(QFile::encodeName(m_target.temporaryPath()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        // A libzip open error arrives only as a code; it is turned into text and released before
        // fail is called.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = reasonOf(&error);
        zip_error_fini(&error);
        m_target.fail(reason);
    }
    // zip_discard closes the archive without writing it, then the reason goes to the target.
    const auto failed = [&] {
        const QString reason = reasonOf(zip_get_error(archive));
        zip_discard(archive);
        m_target.fail(reason);
    };
    // When zip_file_add fails, the archive has not taken the source, so it is freed here; on
    // success the archive owns it.
    const auto addEntry = [&](const QString& name, zip_source_t* source) {
        if (!source)
            failed();
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            failed();
        }
        return zip_uint64_t(index);
    };
    // Stored uncompressed as the first entry, so the media type sits as plain bytes at the start
    // of the file.
    const zip_uint64_t first = addEntry(QStringLiteral("mimetype"),
        zip_source_buffer(archive, mimetype.constData(), zip_uint64_t(mimetype.size()), 0));
    if (zip_set_file_compression(archive, first, ZIP_CM_STORE, 0) != 0)
        failed();
    // zip_source_buffer with freep 0 neither copies nor frees the bytes and reads them at
    // zip_close, so mimetype, every part's bytes and manifest must stay unchanged until then; they
    // do, as locals and members.
    for (const Part& p : m_parts) {
        addEntry(p.name,
            p.stream ? zip_source_file(archive, QFile::encodeName(p.stream->fileName()).constData(), 0, -1)
                     : zip_source_buffer(archive, p.bytes.constData(), zip_uint64_t(p.bytes.size()), 0));
    }
    addEntry(QStringLiteral("META-INF/manifest.xml"),
        zip_source_buffer(archive, manifest.constData(), zip_uint64_t(manifest.size()), 0));
    // zip_close writes every entry; if it fails, failed discards the archive and reports the
    // reason.
    if (zip_close(archive) != 0)
        failed();
}

} // namespace quelvar::report
