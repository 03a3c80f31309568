// The saved-report format: a header, one self-contained record per page, and an index of the
// records at the end, so that a page is found without reading those before it.
//
//   "QVPREP\r\n", quint32 version
//   page records: QDataStream of size and items
//   index: quint32 page count, then (qint64 offset, qint32 size) per page
//   qint64 offset of the index
#include "report_file.h"

#include "error.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace quelvar::report {

namespace {

    constexpr char kMagic[] = "QVPREP\r\n";
    constexpr qint64 kMagicSize = 8;
    constexpr quint32 kVersion = 2; // 2 added the amounts of numeric texts
    constexpr quint32 kFirstVersion = 1;
    constexpr auto kStream = QDataStream::Qt_6_4;
    // A page bigger than this is not one we wrote.
    constexpr qint32 kMaxRecord = 64 * 1024 * 1024;

    QByteArray encode(const PreparedPage& page)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(kStream);
        out << page.size.width() << page.size.height() << quint32(page.items.size());
        for (const PageItem& i : page.items) {
            const quint8 style = quint8((i.font.bold ? 1 : 0) | (i.font.italic ? 2 : 0)
                | (i.font.underline ? 4 : 0) | (i.font.strikeOut ? 8 : 0) | (i.wordWrap ? 16 : 0)
                | (i.clipped ? 32 : 0) | (i.number ? 64 : 0));
            out << quint8(i.kind) << quint8(i.band) << i.box << quint32(i.color) << i.text << i.font.family
                << qint32(i.font.pixelHeight) << quint8(i.font.color.kind) << quint32(i.font.color.rgb)
                << quint8(i.font.charset) << style << quint8(i.hAlign) << quint8(i.vAlign) << i.gapX << i.gapY
                << i.lineWidth << quint8(i.lineStyle);
            if (i.number)
                out << *i.number;
        }
        return bytes;
    }

    template <class E> bool toEnum(quint8 raw, E last, E& value)
    {
        if (raw > quint8(last))
            return false;
        value = E(raw);
        return true;
    }

    bool decode(const QByteArray& bytes, quint32 version, PreparedPage& page)
    {
        QDataStream in(bytes);
        in.setVersion(kStream);
        double width = 0, height = 0;
        quint32 count = 0;
        in >> width >> height >> count;
        // Every item takes well over 16 bytes, so a larger count is a damaged record.
        if (in.status() != QDataStream::Ok || count > quint32(bytes.size() / 16))
            return false;
        page.size = QSizeF(width, height);
        page.items.resize(count);
        for (PageItem& i : page.items) {
            quint8 kind, band, fontColorKind, charset, style, hAlign, vAlign, lineStyle;
            quint32 color, fontColor;
            qint32 pixelHeight;
            in >> kind >> band >> i.box >> color >> i.text >> i.font.family >> pixelHeight >> fontColorKind
                >> fontColor >> charset >> style >> hAlign >> vAlign >> i.gapX >> i.gapY >> i.lineWidth
                >> lineStyle;
            if (in.status() != QDataStream::Ok || !toEnum(kind, PageItem::Kind::Fill, i.kind)
                || !toEnum(band, BandKind::PageFooter, i.band)
                || !toEnum(fontColorKind, Color::Kind::WindowText, i.font.color.kind)
                || !toEnum(charset, CharacterSet::Oem, i.font.charset)
                || !toEnum(hAlign, HAlign::Justify, i.hAlign) || !toEnum(vAlign, VAlign::Bottom, i.vAlign)
                || !toEnum(lineStyle, LineStyle::DashDot, i.lineStyle))
                return false;
            i.color = color;
            i.font.pixelHeight = pixelHeight;
            i.font.color.rgb = fontColor;
            i.font.bold = style & 1;
            i.font.italic = style & 2;
            i.font.underline = style & 4;
            i.font.strikeOut = style & 8;
            i.wordWrap = style & 16;
            i.clipped = style & 32;
            if (style & 128 || (version == kFirstVersion && style & 64))
                return false;
            if (style & 64) {
                double number = 0;
                in >> number;
                i.number = number;
            }
        }
        return in.status() == QDataStream::Ok && in.atEnd();
    }

    QString notAReport(const QString& path)
    {
        return QStringLiteral("El archivo \"%1\" no es un reporte guardado o está dañado").arg(path);
    }

    class FilePages final : public ResolvedPages {
    public:
        struct Entry {
            qint64 offset;
            qint32 size;
            QSizeF pageSize;
        };
        FilePages(std::unique_ptr<QFile> file, quint32 version, std::vector<Entry> entries)
            : m_version(version)
            , m_file(std::move(file))
            , m_entries(std::move(entries))
        {
        }
        int count() const override { return int(m_entries.size()); }
        QSizeF size(int index) const override { return m_entries[std::size_t(index)].pageSize; }
        // A record that cannot be read back gives an empty page of its size: a painter or an
        // export cannot stop for it.
        PreparedPage page(int index) const override
        {
            const Entry& e = m_entries[std::size_t(index)];
            PreparedPage page;
            if (!decode(record(e), m_version, page)) {
                page = {};
                page.size = e.pageSize;
            }
            return page;
        }
        QByteArray record(const Entry& e) const
        {
            std::lock_guard lock(m_mutex);
            if (!m_file->seek(e.offset))
                return {};
            return m_file->read(e.size);
        }

    private:
        quint32 m_version;
        mutable std::mutex m_mutex;
        std::unique_ptr<QFile> m_file;
        std::vector<Entry> m_entries;
    };

} // namespace

bool saveReportFile(const PreparedReport& report, const QString& path, const Progress& progress)
{
    QSaveFile file(path);
    const auto cannotWrite = [&](const QString& reason) {
        return Error(QStringLiteral("No se puede escribir el archivo \"%1\": %2").arg(path, reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(file.errorString());
    QDataStream out(&file);
    out.setVersion(kStream);
    // Qt's text for a failed write is often "Unknown error": the system's reason is read from
    // errno right after the write, and writing stops at the first failure.
    const auto systemReason = [&] { return errno != 0 ? qt_error_string(errno) : file.errorString(); };
    const auto write = [&](const auto& writeSome) {
        errno = 0;
        writeSome();
        if (out.status() != QDataStream::Ok || file.error() != QFileDevice::NoError) {
            const QString reason = systemReason();
            file.cancelWriting();
            throw cannotWrite(reason);
        }
    };
    write([&] {
        out.writeRawData(kMagic, int(kMagicSize));
        out << kVersion;
    });
    const int pages = report.pageCount();
    std::vector<std::pair<qint64, qint32>> index;
    index.reserve(std::size_t(pages));
    for (int p = 0; p < pages; ++p) {
        if (progress && !progress(p, pages)) {
            file.cancelWriting();
            return false;
        }
        const QByteArray bytes = encode(report.page(p));
        index.emplace_back(file.pos(), qint32(bytes.size()));
        write([&] { out.writeRawData(bytes.constData(), int(bytes.size())); });
    }
    const qint64 indexOffset = file.pos();
    write([&] {
        out << quint32(pages);
        for (const auto& [offset, size] : index)
            out << offset << size;
        out << indexOffset;
    });
    // commit() renames even when the last buffered bytes fail to reach the disk: they are flushed
    // first.
    write([&] { file.flush(); });
    errno = 0;
    if (!file.commit())
        throw cannotWrite(systemReason());
    return true;
}

PreparedReport loadReportFile(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se puede abrir el archivo \"%1\": %2").arg(path, file->errorString()));
    const qint64 fileSize = file->size();
    QDataStream in(file.get());
    in.setVersion(kStream);
    char magic[kMagicSize];
    quint32 version = 0;
    if (in.readRawData(magic, int(kMagicSize)) != kMagicSize || std::memcmp(magic, kMagic, kMagicSize) != 0)
        throw Error(notAReport(path));
    in >> version;
    if (version < kFirstVersion || version > kVersion)
        throw Error(notAReport(path));
    const qint64 dataStart = file->pos();
    qint64 indexOffset = 0;
    if (fileSize < dataStart + 12 || !file->seek(fileSize - 8))
        throw Error(notAReport(path));
    in >> indexOffset;
    quint32 count = 0;
    if (indexOffset < dataStart || indexOffset > fileSize - 12 || !file->seek(indexOffset))
        throw Error(notAReport(path));
    in >> count;
    if (in.status() != QDataStream::Ok || qint64(count) * 12 != fileSize - 8 - indexOffset - 4)
        throw Error(notAReport(path));
    std::vector<FilePages::Entry> entries(count);
    for (FilePages::Entry& e : entries) {
        in >> e.offset >> e.size;
        // Subtracted, not added: an offset near the largest number must not overflow.
        if (e.offset < dataStart || e.size < 20 || e.size > kMaxRecord || e.offset > indexOffset - e.size)
            throw Error(notAReport(path));
    }
    // The page sizes open every record, and the preview needs them all to lay pages out.
    for (FilePages::Entry& e : entries) {
        double width = 0, height = 0;
        if (!file->seek(e.offset))
            throw Error(notAReport(path));
        in >> width >> height;
        if (in.status() != QDataStream::Ok || !(width > 0 && width < 1e6 && height > 0 && height < 1e6))
            throw Error(notAReport(path));
        e.pageSize = QSizeF(width, height);
    }
    return PreparedReport::fromResolved(
        std::make_shared<FilePages>(std::move(file), version, std::move(entries)));
}

} // namespace quelvar::report
