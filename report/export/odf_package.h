// The zip container of OpenDocument files (text, spreadsheet), written with libzip.
//
// The "mimetype" entry comes first and is stored uncompressed, so that programs recognise the
// kind of document from its first bytes; the parts follow in the order they are added, and
// META-INF/manifest.xml, made on close, lists them all. A part is either given whole (add) or
// written piece by piece into a temporary file that close() puts into the package (addStream),
// so that a large content.xml never has to be held in memory.
//
//     TargetFile target(job.fileName);
//     OdfPackage package(target, QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"));
//     QIODevice& content = package.addStream(QStringLiteral("content.xml"));
//     content.write(...); // page after page
//     package.add(QStringLiteral("styles.xml"), styles);
//     package.add(QStringLiteral("meta.xml"), odfMeta(job.title, author));
//     package.close();
//     target.commit();
//
// Every failure goes through TargetFile::fail, so the message names the user's file. Without
// close() (an exception, a cancel) nothing is written to the target.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

class QIODevice;
class QTemporaryFile;

namespace quelvar::report {

class TargetFile;

/// The xmlns declarations of the document roots, for the start tags of content.xml and
/// styles.xml: office, style, text, table, draw, fo, svg, xlink, dc, meta, number.
extern const char* const kOdfNamespaces;
/// The ODF version this package declares, for the office:version attributes.
extern const char* const kOdfVersion;

/// `text` made safe for an XML attribute or element: & < > " escaped, and the characters XML 1.0
/// forbids (control characters other than tab and line breaks, unpaired surrogates) dropped.
QString xmlEscaped(QStringView text);
/// `text` as the inside of a text:p: escaped as xmlEscaped, with runs of spaces, tabs and line
/// breaks as text:s, text:tab and text:line-break, which readers otherwise collapse.
QString odfText(QStringView text);
/// A complete meta.xml: the title, the author as creator, this program as generator, and now as
/// the creation date.
QByteArray odfMeta(const QString& title, const QString& author);

class OdfPackage {
public:
    /// Starts an empty package at `target`'s temporary file; `mediaType` such as
    /// "application/vnd.oasis.opendocument.text".
    OdfPackage(TargetFile& target, const QString& mediaType);
    ~OdfPackage();
    OdfPackage(const OdfPackage&) = delete;
    OdfPackage& operator=(const OdfPackage&) = delete;

    /// Adds the part `name` ("styles.xml", "meta.xml"...) with these bytes.
    void add(
        const QString& name, const QByteArray& bytes, const QString& mediaType = QStringLiteral("text/xml"));
    /// Adds the part `name`, whose bytes are written to the returned device until close().
    QIODevice& addStream(const QString& name, const QString& mediaType = QStringLiteral("text/xml"));
    /// Writes the manifest and completes the zip file; the target may then be committed.
    void close();

private:
    struct Part {
        QString name;
        QString mediaType;
        QByteArray bytes;
        std::unique_ptr<QTemporaryFile> stream; // instead of bytes
    };

    TargetFile& m_target;
    QString m_mediaType;
    std::vector<Part> m_parts;
};

} // namespace quelvar::report
