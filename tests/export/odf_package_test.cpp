// The OpenDocument container: what readers check before they parse anything, and the text that
// must survive XML.
#include "error.h"
#include "export_fixture.h"
#include "file_faults.h"
#include "odf_package.h"
#include "target_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

const QString kText = QStringLiteral("application/vnd.oasis.opendocument.text");

// Reads one entry from the package, opened with consistency checks. On failure it returns a short
// text instead of throwing, so the comparison that uses it fails with that text shown; a missing
// entry gives an empty array.
QByteArray entry(const QString& package, const char* name)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(package).constData(), ZIP_CHECKCONS | ZIP_RDONLY, &code);
    if (!archive)
        return "(no se abrió: " + QByteArray::number(code) + ")";
    QByteArray bytes;
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) == 0) {
        // Sized from the entry's stat so that a short read is caught by comparing the count
        // zip_fread returns.
        bytes.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen(archive, name, 0);
        if (!f || zip_fread(f, bytes.data(), st.size) != zip_int64_t(st.size))
            bytes = "(no se leyó)";
        if (f)
            zip_fclose(f);
    }
    // The archive was opened read-only; zip_discard closes it without writing anything back.
    zip_discard(archive);
    return bytes;
}

// The entry names in the archive's own order, which the tests compare to check what comes first
// and last; empty when the archive cannot be opened.
QStringList entryNames(const QString& package)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY, &code);
    QStringList names;
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    zip_discard(archive);
    return names;
}

TEST(OdfPackage, MimetypeLeadsStoredAndTheManifestListsEveryPart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("informe.odt"));
    {
        TargetFile target(path);
        OdfPackage package(target, kText);
        QIODevice& content = package.addStream(QStringLiteral("content.xml"));
        // Twenty thousand paragraphs written through the stream, so the content is large and must
        // come back whole.
        for (int i = 0; i < 20000; ++i)
            content.write("<text:p>Almacén Centro</text:p>\n");
        package.add(QStringLiteral("styles.xml"), "<estilos/>");
        package.add(
            QStringLiteral("meta.xml"), odfMeta(QStringLiteral("Ventas <mayo>"), QStringLiteral("Muñoz")));
        package.close();
        // Closed before commit, and the whole block ends before reading, so the package and the
        // target are finished and released when the bytes are checked.
        target.commit();
    }

    // Readers recognise the kind by the first local header: "mimetype", stored, no extra field,
    // the media type right after the name.
    const QByteArray bytes = fileBytes(path);
    // Guards the fixed offsets read below: the local header is 30 bytes, the 8-byte name follows,
    // and the media type starts at 38.
    ASSERT_GT(bytes.size(), 38 + kText.size());
    EXPECT_EQ(bytes.left(4), QByteArray("PK\x03\x04"));
    // Bytes 8 and 9 hold the compression method, which must be zero, meaning stored.
    EXPECT_EQ(bytes[8], 0) << "compression method";
    EXPECT_EQ(bytes[9], 0);
    // Bytes 26 to 29 hold the name length and the extra-field length, little-endian.
    EXPECT_EQ(bytes.mid(26, 4), QByteArray("\x08\x00\x00\x00", 4)) << "name length 8, no extra field";
    EXPECT_EQ(bytes.mid(30, 8), "mimetype");
    EXPECT_EQ(bytes.mid(38, kText.size()), kText.toUtf8());

    EXPECT_EQ(entryNames(path),
        QStringList({ "mimetype", "content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml" }));
    EXPECT_EQ(entry(path, "content.xml").count("Almacén Centro"), 20000);
    const QString manifest = QString::fromUtf8(entry(path, "META-INF/manifest.xml"));
    EXPECT_TRUE(manifest.contains(
        QStringLiteral("manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"") + kText))
        << manifest.toStdString();
    for (const char* part : { "content.xml", "styles.xml", "meta.xml" })
        EXPECT_TRUE(manifest.contains(QStringLiteral("manifest:full-path=\"%1\"").arg(QLatin1String(part))))
            << part;
    const QString meta = QString::fromUtf8(entry(path, "meta.xml"));
    // The title's angle brackets must come out escaped in meta.xml.
    EXPECT_TRUE(meta.contains(QStringLiteral("<dc:title>Ventas &lt;mayo&gt;</dc:title>")))
        << meta.toStdString();
    EXPECT_TRUE(meta.contains(QStringLiteral("<dc:creator>Muñoz</dc:creator>"))) << meta.toStdString();
    // The directory must hold only the package, so nothing temporary was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "informe.odt" });
    // libzip writes a file of its own and renames it: the new file must still be readable by all,
    // as every export is.
    EXPECT_TRUE(QFile::permissions(path) & QFile::ReadOther);
}

TEST(OdfPackage, AFullDiskKeepsTheExistingFileAndLeavesNoTemporaryFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("informe.odt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("lo que había");
    old.close();

    // Random bytes do not compress, so the package cannot fit under the limit.
    QByteArray noise(200000, Qt::Uninitialized);
    // A linear congruential generator taking the high byte of each step gives bytes that do not
    // compress, so the package cannot shrink under the limit.
    quint32 seed = 12345;
    for (char& c : noise) {
        seed = seed * 1103515245 + 12345;
        c = char(seed >> 24);
    }
    try {
        TargetFile target(path);
        OdfPackage package(target, kText);
        package.add(QStringLiteral("content.xml"), noise);
        // The limit is set after the content is added, so the write that fails is the one close
        // makes; it lasts until the try block ends.
        FileSizeLimit limit(50000);
        package.close();
        target.commit();
        ADD_FAILURE() << "wrote past the limit";
    } catch (const Error& e) {
        // The message names the native path and the system text for a file too large.
        EXPECT_EQ(e.message(),
            QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                .arg(QDir::toNativeSeparators(path), qt_error_string(EFBIG)));
    }
    // The existing file keeps its old bytes, and no temporary file is left beside it.
    EXPECT_EQ(fileBytes(path), "lo que había");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "informe.odt" });
}

TEST(OdfText, SpacesTabsBreaksAndForbiddenCharactersSurviveXml)
{
    const struct {
        const char16_t* text;
        const char* odf;
    } cases[] = {
        { u"Muñoz Peña Ñ", "Muñoz Peña Ñ" },
        { u"a  b", "a <text:s/>b" },
        { u"a     b", "a <text:s text:c=\"4\"/>b" },
        { u"  x ", "<text:s text:c=\"2\"/>x " },
        { u"A&B <C> \"D\"", "A&amp;B &lt;C&gt; &quot;D&quot;" },
        { u"uno\ndos\r\ntres\rcuatro",
            "uno<text:line-break/>dos<text:line-break/>tres<text:line-break/>cuatro" },
        { u"1\t2", "1<text:tab/>2" },
        { u"a\x01\x1f\xfffe b", "a b" },
        { u"\xd83d\xde00 \xd800 z", "\xf0\x9f\x98\x80 <text:s/>z" },
    };
    // Traced for the last case: the lone surrogate is dropped, which leaves two spaces side by
    // side, so the second one becomes <text:s/>, while the surrogate pair becomes four UTF-8
    // bytes. The first space of a run stays literal; two or more spaces that follow it, or that
    // start the text, take a count; each of LF, CR LF and CR becomes one line break; control
    // characters and U+FFFE are dropped.
    for (const auto& c : cases)
        EXPECT_EQ(odfText(QStringView(c.text)).toUtf8(), QByteArray(c.odf))
            << QString::fromUtf16(c.text).toStdString();
    // xmlEscaped drops the control character and escapes the bracket but keeps the newline as it
    // is, unlike odfText.
    EXPECT_EQ(xmlEscaped(u"a\x02<\n"), QStringLiteral("a&lt;\n"));
}

} // namespace
