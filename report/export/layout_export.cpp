#include "layout_export.h"

#include "fonts.h"
#include "target_file.h"

#include <algorithm>
#include <cerrno>

namespace quelvar::report {

namespace {

    // As in the painter: a word that just fitted on the Windows layout keeps its line.
    constexpr double kWrapSlack = 1;
    // Readers measure a little differently from us, and where a word does not quite fit they
    // break it inside; this much more room keeps it whole, and is too little to take in a word
    // that the preview puts on the next line.
    constexpr double kReaderSlack = 2;
    // No Latin glyph is wider than this many ems, so shorter texts need no measuring.
    constexpr double kWidestGlyph = 1.1;

} // namespace

ExportOption fillsOption(bool byDefault)
{
    return { kFillsOption, QStringLiteral("Exportar los fondos de color"), ExportOption::Kind::Flag,
        byDefault, {} };
}

ExportOption authorOption()
{
    return { kAuthorOption, QStringLiteral("Autor del documento"), ExportOption::Kind::Text,
        QStringLiteral("FastReport"), {} };
}

ExportOption omitPageBandsOption()
{
    return { kOmitPageBandsOption, QStringLiteral("Omitir encabezados y pies de página"),
        ExportOption::Kind::Flag, false, {} };
}

bool writesItem(const ExportJob& job, const PageItem& item)
{
    if (item.kind == PageItem::Kind::Fill && !job.options.value(kFillsOption, true).toBool())
        return false;
    return !(job.flag(kOmitPageBandsOption)
        && (item.band == BandKind::PageHeader || item.band == BandKind::PageFooter));
}

QMarginsF pageMargins(const PreparedPage& page)
{
    if (page.items.empty())
        return {};
    double left = page.size.width(), top = page.size.height(), right = 0, bottom = 0;
    for (const PageItem& item : page.items) {
        const QRectF area = item.box.normalized();
        left = std::min(left, area.left());
        top = std::min(top, area.top());
        right = std::max(right, area.right());
        bottom = std::max(bottom, area.bottom());
    }
    return QMarginsF(std::max(0.0, left), std::max(0.0, top), std::max(0.0, page.size.width() - right),
        std::max(0.0, page.size.height() - bottom));
}

const QFontMetricsF& TextBoxes::metrics(const Font& f)
{
    const QString key = f.family + u'|' + QString::number(f.pixelHeight) + u'|' + QChar(u'0' + f.bold)
        + QChar(u'0' + f.italic);
    auto it = m_metrics.find(key);
    if (it == m_metrics.end()) {
        QFont font = pixelFont(f.family, f.pixelHeight);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        it = m_metrics.emplace(key, QFontMetricsF(font)).first;
    }
    return it->second;
}

QRectF TextBoxes::box(const PageItem& text)
{
    QRectF box = text.box;
    const double room = box.width() - 2 * text.gapX + kWrapSlack;
    const double quickLimit = room / (kWidestGlyph * std::max(1, text.font.pixelHeight));
    double widest = 0;
    const QChar separator = text.wordWrap ? u' ' : u'\n';
    for (const QStringView line : QStringView(text.text).split(u'\n')) {
        for (const QStringView piece : line.split(separator)) {
            if (double(piece.size()) > quickLimit)
                widest = std::max(widest, metrics(text.font).horizontalAdvance(piece.toString()));
        }
    }
    const double extra = std::max(0.0, widest - room) + kWrapSlack + kReaderSlack;
    switch (text.hAlign) {
    case HAlign::Right:
        box.setLeft(box.left() - extra);
        break;
    case HAlign::Center:
        box.adjust(-extra / 2, 0, extra / 2, 0);
        break;
    default:
        box.setRight(box.right() + extra);
        break;
    }
    return box;
}

double TextBoxes::textHeight(const PageItem& text, double width)
{
    const QFontMetricsF& m = metrics(text.font);
    int lines = 0;
    for (const QStringView paragraph : QStringView(text.text).split(u'\n')) {
        ++lines;
        if (!text.wordWrap)
            continue;
        // At spaces, as the painter breaks: a word that does not fit starts the next line.
        QString line;
        for (const QStringView word : paragraph.split(u' ')) {
            const QString candidate = line.isEmpty() ? word.toString() : line + u' ' + word.toString();
            if (!line.isEmpty() && m.horizontalAdvance(candidate) > width + kWrapSlack) {
                ++lines;
                line = word.toString();
            } else {
                line = candidate;
            }
        }
    }
    return m.height() * lines;
}

PendingBody::PendingBody(TargetFile& target)
    : m_target(target)
{
    if (!m_file.open())
        m_target.fail(m_file.errorString());
}

void PendingBody::write(const QByteArray& bytes) { writeAll(m_target, m_file, bytes); }

void PendingBody::copyTo(QIODevice& out)
{
    errno = 0;
    if (!m_file.flush() || !m_file.seek(0))
        m_target.fail(errno != 0 ? qt_error_string(errno) : m_file.errorString());
    while (!m_file.atEnd()) {
        const QByteArray chunk = m_file.read(1 << 16);
        if (chunk.isEmpty())
            m_target.fail(m_file.errorString());
        writeAll(m_target, out, chunk);
    }
}

void writeAll(TargetFile& target, QIODevice& out, const QByteArray& bytes)
{
    // Qt's text for a failed write is often "Unknown error"; the system's own reason stays in
    // errno.
    errno = 0;
    if (out.write(bytes) != bytes.size())
        target.fail(errno != 0 ? qt_error_string(errno) : out.errorString());
}

} // namespace quelvar::report
