// A small RTF reader for what reports show, and HTML that never reaches outside the document.
#include "rich_text.h"

#include "ansi.h"
#include "compiled_report.h"
#include "fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace quelvar::report {

namespace {

    // Templates hold a few kilobytes of rich text; these only bound what a damaged or hostile
    // source can cost. Beyond them the reader keeps what it has read.
    constexpr qsizetype kMaxSource = 4 * 1024 * 1024;
    constexpr int kMaxDepth = 200;
    // A report object shows far less; a document of more would take long to build and lay out.
    constexpr qsizetype kMaxText = 64 * 1024;
    constexpr int kMaxPieces = 8192; // runs of one format and paragraphs

    // The family name as the source gave it, for outputs that name fonts the Windows way.
    constexpr int kSourceFamily = QTextFormat::UserProperty + 1;

    class SealedDocument : public QTextDocument {
    public:
        // Nothing named by a template is ever read: not an image, a style sheet nor a link, and
        // no provider that a program may have set for all documents is asked either.
        SealedDocument()
        {
            setResourceProvider([](const QUrl&) { return QVariant(); });
        }
        QVariant loadResource(int, const QUrl&) override { return {}; }
    };

    struct CharState {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        int font = -1; // \f: an entry of the font table
        int halfPoints = 0; // \fs; 0 takes the document's default size
        int color = 0; // \cf: an entry of the colour table; 0 is the automatic colour
        int background = 0; // \cb or \highlight; 0 is none
        bool operator==(const CharState&) const = default;
    };

    enum class Destination { Text, Skip, FontTable, ColorTable };

    struct GroupState {
        CharState chars;
        Qt::Alignment align = Qt::AlignLeft;
        Destination destination = Destination::Text;
        int unicodeSkip = 1; // \uc: characters after \u that stand in for readers without Unicode
    };

    struct Run {
        QString text;
        CharState chars;
    };

    struct Paragraph {
        Qt::Alignment align = Qt::AlignLeft;
        std::vector<Run> runs;
    };

    // Groups whose content is not text of the document.
    bool skippedDestination(QStringView word)
    {
        static const char16_t* const kWords[] = { u"stylesheet", u"info", u"pict", u"object", u"header",
            u"headerl", u"headerr", u"headerf", u"footer", u"footerl", u"footerr", u"footerf", u"footnote",
            u"fldinst", u"listtable", u"listoverridetable", u"revtbl", u"rsidtbl", u"xmlnstbl", u"themedata",
            u"colorschememapping", u"latentstyles", u"datastore", u"filetbl", u"pn", u"nonshppict", u"shp",
            u"template", u"xe", u"tc", u"txe", u"bkmkstart", u"bkmkend", u"atnid", u"atnauthor",
            u"annotation", u"private", u"mmathPr", u"generator", u"userprops", u"docvar" };
        return std::any_of(
            std::begin(kWords), std::end(kWords), [&](const char16_t* w) { return word == w; });
    }

    std::optional<QChar> specialCharacter(QStringView word)
    {
        static const std::pair<const char16_t*, char16_t> kChars[] = { { u"tab", u'\t' }, { u"cell", u'\t' },
            { u"line", QChar::LineSeparator }, { u"emdash", u'\u2014' }, { u"endash", u'\u2013' },
            { u"emspace", u'\u2003' }, { u"enspace", u'\u2002' }, { u"qmspace", u'\u2005' },
            { u"bullet", u'\u2022' }, { u"lquote", u'\u2018' }, { u"rquote", u'\u2019' },
            { u"ldblquote", u'\u201C' }, { u"rdblquote", u'\u201D' } };
        for (const auto& [w, c] : kChars) {
            if (word == w)
                return QChar(c);
        }
        return std::nullopt;
    }

    class RtfReader {
    public:
        explicit RtfReader(QStringView source)
            : m_in(source.left(kMaxSource))
        {
        }

        std::unique_ptr<QTextDocument> read()
        {
            m_groups.push_back(GroupState());
            // Beyond the limits of what is kept nothing more can show.
            while (m_pos < m_in.size() && m_kept < kMaxText && m_pieces <= kMaxPieces) {
                const QChar c = m_in[m_pos++];
                if (m_overflow > 0) {
                    // Groups nested beyond the limit are passed over whole.
                    if (c == u'{')
                        ++m_overflow;
                    else if (c == u'}')
                        --m_overflow;
                    else if (c == u'\\' && m_pos < m_in.size())
                        ++m_pos;
                    continue;
                }
                switch (c.unicode()) {
                case u'{':
                    m_skip = 0;
                    if (int(m_groups.size()) >= kMaxDepth)
                        m_overflow = 1;
                    else
                        m_groups.push_back(m_groups.back());
                    break;
                case u'}':
                    m_skip = 0;
                    closeGroup();
                    break;
                case u'\\':
                    control();
                    break;
                case u'\r':
                case u'\n':
                    break;
                default:
                    character(c);
                    break;
                }
            }
            // A last \par ends the last paragraph rather than opening an empty one.
            if (!m_runs.empty() || m_paragraphs.empty())
                endParagraph();
            return build();
        }

    private:
        GroupState& state() { return m_groups.back(); }

        void closeGroup()
        {
            // An extra closing brace in a damaged source leaves the outermost group in place.
            if (m_groups.size() <= 1)
                return;
            // The document's group ends its last paragraph with the properties set inside it.
            if (m_groups.size() == 2 && !m_runs.empty())
                endParagraph();
            const Destination closed = state().destination;
            m_groups.pop_back();
            if (closed == Destination::FontTable)
                commitFont();
        }

        void control()
        {
            if (m_pos >= m_in.size())
                return;
            const QChar c = m_in[m_pos];
            if (!isAsciiLetter(c)) {
                ++m_pos;
                symbol(c);
                return;
            }
            const qsizetype start = m_pos;
            while (m_pos < m_in.size() && isAsciiLetter(m_in[m_pos]) && m_pos - start < 32)
                ++m_pos;
            const QStringView word = m_in.mid(start, m_pos - start);
            std::optional<int> parameter;
            const bool negative = m_pos < m_in.size() && m_in[m_pos] == u'-';
            if (negative)
                ++m_pos;
            qint64 value = 0;
            qsizetype digits = 0;
            while (m_pos < m_in.size() && m_in[m_pos].isDigit() && m_in[m_pos].unicode() < 128) {
                // Writers keep within 32 bits; longer numbers are read to their end but saturate.
                value = std::min<qint64>(value * 10 + (m_in[m_pos].unicode() - u'0'), 1LL << 32);
                ++m_pos;
                ++digits;
            }
            if (digits > 0)
                parameter = int(std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX));
            else if (negative)
                --m_pos;
            if (m_pos < m_in.size() && m_in[m_pos] == u' ')
                ++m_pos;
            if (m_skip > 0) {
                --m_skip;
                if (word != u"bin")
                    return;
            }
            controlWord(word, parameter);
        }

        static bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

        void symbol(QChar c)
        {
            switch (c.unicode()) {
            case u'\'': {
                const int byte = hexByte();
                if (byte >= 0)
                    character(decodeByte(char(byte)));
                return;
            }
            case u'*':
                state().destination = Destination::Skip;
                return;
            case u'\r':
            case u'\n':
                if (m_skip == 0)
                    controlWord(u"par", std::nullopt);
                return;
            case u'\\':
            case u'{':
            case u'}':
            case u'\t':
                character(c);
                return;
            case u'~':
                character(QChar(QChar::Nbsp));
                return;
            case u'_':
                character(QChar(u'\u2011'));
                return;
            default: // \- (optional hyphen), \| and \: (index entries) show nothing
                if (m_skip > 0)
                    --m_skip;
                return;
            }
        }

        int hexDigit(qsizetype at) const
        {
            if (at >= m_in.size())
                return -1;
            const char16_t u = m_in[at].unicode();
            if (u >= u'0' && u <= u'9')
                return u - u'0';
            if (u >= u'a' && u <= u'f')
                return u - u'a' + 10;
            if (u >= u'A' && u <= u'F')
                return u - u'A' + 10;
            return -1;
        }

        // The two hex digits after \'; -1, reading nothing, when they are not there.
        int hexByte()
        {
            const int high = hexDigit(m_pos);
            const int low = hexDigit(m_pos + 1);
            if (high < 0 || low < 0)
                return -1;
            m_pos += 2;
            return high * 16 + low;
        }

        QChar decodeByte(char b)
        {
            if (m_decoder) {
                const QString s = m_decoder->decode(QByteArrayView(&b, 1));
                return s.isEmpty() ? QChar(QChar::ReplacementCharacter) : s.front();
            }
            return fromAnsi(&b, 1).front();
        }

        void codePage(int number)
        {
            m_decoder.reset();
            if (number == 1252)
                return;
            auto decoder
                = std::make_unique<QStringDecoder>(QByteArray("windows-") + QByteArray::number(number));
            if (decoder->isValid())
                m_decoder = std::move(decoder);
        }

        void controlWord(QStringView word, std::optional<int> parameter)
        {
            GroupState& s = state();
            const int p = parameter.value_or(1);
            if (word == u"bin") {
                // Binary data follows, as many bytes as the parameter says; none of it is text.
                m_pos = std::min(m_in.size(), m_pos + qsizetype(std::max(0, parameter.value_or(0))));
                return;
            }
            if (s.destination == Destination::Skip)
                return;
            if (word == u"fonttbl") {
                s.destination = Destination::FontTable;
                return;
            }
            if (word == u"colortbl") {
                s.destination = Destination::ColorTable;
                m_colors.clear();
                m_color = QColor(0, 0, 0);
                return;
            }
            if (skippedDestination(word)) {
                s.destination = Destination::Skip;
                return;
            }
            if (s.destination == Destination::FontTable) {
                if (word == u"f") {
                    commitFont();
                    m_fontNumber = p;
                }
                return;
            }
            if (s.destination == Destination::ColorTable) {
                const int component = std::clamp(p, 0, 255);
                if (word == u"red")
                    m_color.setRed(component);
                else if (word == u"green")
                    m_color.setGreen(component);
                else if (word == u"blue")
                    m_color.setBlue(component);
                return;
            }
            CharState& ch = s.chars;
            if (word == u"par" || word == u"sect" || word == u"page" || word == u"row") {
                endParagraph();
            } else if (word == u"pard") {
                s.align = Qt::AlignLeft;
            } else if (word == u"plain") {
                ch = CharState();
            } else if (word == u"b") {
                ch.bold = p != 0;
            } else if (word == u"i") {
                ch.italic = p != 0;
            } else if (word == u"ul" || word == u"uld" || word == u"uldb" || word == u"ulw"
                || word == u"uldash" || word == u"ulth" || word == u"ulwave") {
                ch.underline = p != 0;
            } else if (word == u"ulnone") {
                ch.underline = false;
            } else if (word == u"strike" || word == u"striked") {
                ch.strike = p != 0;
            } else if (word == u"f") {
                ch.font = p;
            } else if (word == u"fs") {
                ch.halfPoints = parameter ? std::clamp(p, 0, 3276) : 24;
            } else if (word == u"cf") {
                ch.color = p;
            } else if (word == u"cb" || word == u"highlight" || word == u"chcbpat") {
                ch.background = p;
            } else if (word == u"ql") {
                s.align = Qt::AlignLeft;
            } else if (word == u"qc") {
                s.align = Qt::AlignHCenter;
            } else if (word == u"qr") {
                s.align = Qt::AlignRight;
            } else if (word == u"qj") {
                s.align = Qt::AlignJustify;
            } else if (word == u"deff") {
                m_defaultFont = p;
            } else if (word == u"ansicpg") {
                codePage(p);
            } else if (word == u"uc") {
                s.unicodeSkip = std::clamp(p, 0, 16);
            } else if (word == u"u" && parameter) {
                // A signed 16-bit number; anything beyond is no character.
                const int n = *parameter < 0 ? *parameter + 65536 : *parameter;
                character(n >= 0 && n <= 0xFFFF ? QChar(char16_t(n)) : QChar(QChar::ReplacementCharacter));
                m_skip = s.unicodeSkip;
            } else if (const std::optional<QChar> special = specialCharacter(word)) {
                character(*special);
            }
        }

        void character(QChar c)
        {
            if (m_skip > 0) {
                --m_skip;
                return;
            }
            GroupState& s = state();
            switch (s.destination) {
            case Destination::Skip:
                return;
            case Destination::FontTable:
                if (c == u';')
                    commitFont();
                else
                    m_fontName += c;
                return;
            case Destination::ColorTable:
                if (c == u';') {
                    m_colors.push_back(std::exchange(m_color, QColor(0, 0, 0)));
                }
                return;
            case Destination::Text:
                break;
            }
            if (m_kept >= kMaxText)
                return;
            if (m_runs.empty() || !(m_runs.back().chars == s.chars)) {
                if (++m_pieces > kMaxPieces)
                    return;
                m_runs.push_back({ QString(), s.chars });
            }
            ++m_kept;
            m_runs.back().text += c;
        }

        void commitFont()
        {
            const QString name = m_fontName.trimmed();
            if (m_fontNumber >= 0 && !name.isEmpty())
                m_fonts[m_fontNumber] = name;
            m_fontName.clear();
            m_fontNumber = -1;
        }

        void endParagraph()
        {
            // Empty paragraphs count against the limit; the others did through their runs.
            if (m_runs.empty() && ++m_pieces > kMaxPieces)
                return;
            m_paragraphs.push_back({ state().align, std::exchange(m_runs, {}) });
        }

        QTextCharFormat charFormat(const CharState& ch) const
        {
            QTextCharFormat f;
            if (ch.bold)
                f.setFontWeight(QFont::Bold);
            if (ch.italic)
                f.setFontItalic(true);
            if (ch.underline)
                f.setFontUnderline(true);
            if (ch.strike)
                f.setFontStrikeOut(true);
            if (const auto font = m_fonts.find(ch.font >= 0 ? ch.font : m_defaultFont);
                font != m_fonts.end()) {
                f.setFontFamilies(QStringList { fontFamily(font->second) });
                f.setProperty(kSourceFamily, font->second);
            }
            if (ch.halfPoints > 0)
                f.setFontPointSize(ch.halfPoints / 2.0);
            const auto color = [&](int index) -> std::optional<QColor> {
                // Entry 0 is the automatic colour, often left empty.
                if (index <= 0 || std::size_t(index) >= m_colors.size())
                    return std::nullopt;
                return m_colors[std::size_t(index)];
            };
            if (const auto c = color(ch.color))
                f.setForeground(*c);
            if (const auto c = color(ch.background))
                f.setBackground(*c);
            return f;
        }

        std::unique_ptr<QTextDocument> build()
        {
            auto document = std::make_unique<SealedDocument>();
            QTextCursor cursor(document.get());
            bool first = true;
            for (const Paragraph& paragraph : m_paragraphs) {
                QTextBlockFormat block;
                block.setAlignment(paragraph.align);
                if (first)
                    cursor.setBlockFormat(block);
                else
                    cursor.insertBlock(block, QTextCharFormat());
                first = false;
                for (const Run& run : paragraph.runs)
                    cursor.insertText(validText(run.text), charFormat(run.chars));
            }
            return document;
        }

        // \u gives UTF-16 units one by one and \'hh any byte: a damaged source may leave half of
        // a pair alone or name a control character, which no output could write.
        static QString validText(QString text)
        {
            qsizetype kept = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                QChar c = text[i];
                if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                    text[kept++] = c;
                    c = text[++i];
                } else if (c.isSurrogate() || c.isNonCharacter()) {
                    c = QChar::ReplacementCharacter;
                } else if (c < u' ' && c != u'\t') {
                    continue;
                }
                text[kept++] = c;
            }
            text.truncate(kept);
            return text;
        }

        QStringView m_in;
        qsizetype m_pos = 0;
        int m_overflow = 0; // depth of the group being passed over beyond the nesting limit
        int m_skip = 0; // characters still to skip after \u
        std::vector<GroupState> m_groups;
        std::unique_ptr<QStringDecoder> m_decoder; // none: Windows-1252
        std::map<int, QString> m_fonts;
        int m_defaultFont = -1; // \deff: the font of text without \f
        int m_fontNumber = -1;
        QString m_fontName;
        std::vector<QColor> m_colors;
        QColor m_color = QColor(0, 0, 0);
        std::vector<Run> m_runs;
        std::vector<Paragraph> m_paragraphs;
        qsizetype m_kept = 0; // characters of text
        int m_pieces = 0; // runs and paragraphs
    };

    // Window-text is black on paper, whatever the screen's theme says.
    QRgb paperColor(const Color& c) { return c.kind == Color::Kind::Rgb ? c.rgb : 0xFF000000; }

    // The fonts the painter draws with: whole pixel sizes, no hinting, kerning nor shaping, so
    // that each piece it draws is as wide as the layout measured it.
    QFont paintedFont(QFont font)
    {
        if (font.pixelSize() <= 0)
            font.setPixelSize(std::max(1, qRound(font.pointSizeF() * 96 / 72)));
        font.setFamilies({ fontFamily(font.families().value(0, font.family())) });
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        font.setStyleStrategy(QFont::PreferNoShaping);
        return font;
    }

    // Every run of the document gets the painter's font resolved against the object's font.
    void normalizeFonts(QTextDocument& document, const QFont& base)
    {
        struct Span {
            int position;
            int length;
            QTextCharFormat format;
        };
        std::vector<Span> spans;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                QTextCharFormat format = fragment.charFormat();
                if (!format.hasProperty(kSourceFamily) && format.hasProperty(QTextFormat::FontFamilies))
                    format.setProperty(kSourceFamily, format.fontFamilies().toStringList().value(0));
                format.setFont(paintedFont(format.font().resolve(base)));
                spans.push_back({ fragment.position(), fragment.length(), format });
            }
        }
        QTextCursor cursor(&document);
        for (const Span& span : spans) {
            cursor.setPosition(span.position);
            cursor.setPosition(span.position + span.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(span.format);
        }
    }

    Font modelFont(const QTextCharFormat& format, const Font& objectFont)
    {
        const QFont font = format.font();
        Font f;
        f.family = format.property(kSourceFamily).toString();
        if (f.family.isEmpty())
            f.family = objectFont.family;
        f.pixelHeight = font.pixelSize();
        f.bold = font.weight() >= QFont::DemiBold;
        f.italic = font.italic();
        f.underline = font.underline();
        f.strikeOut = font.strikeOut();
        f.charset = objectFont.charset;
        return f;
    }

    // Pieces of a line that the painter draws one by one: the text between tabs, and in a
    // justified line each word, since the layout widened the spaces between them.
    std::vector<std::pair<int, int>> pieces(const QString& text, int start, int end, bool justified)
    {
        std::vector<std::pair<int, int>> out;
        int from = start;
        for (int i = start; i <= end; ++i) {
            const bool split = i == end || text[i] == u'\t' || text[i] == QChar::LineSeparator
                || text[i] == QChar::ObjectReplacementCharacter || (justified && text[i] == u' ');
            if (!split)
                continue;
            if (i > from)
                out.emplace_back(from, i);
            from = i + 1;
        }
        return out;
    }

    // An unwrapped text in one format whose baseline is at `baseline`, as the painter draws it.
    PageItem textItem(const QString& text, const QTextCharFormat& format, double left, double width,
        double baseline, const ReportObject& o)
    {
        const QFontMetricsF metrics(format.font());
        PageItem item;
        item.text = text;
        item.font = modelFont(format, o.font);
        item.box = QRectF(left, baseline - metrics.ascent(), width, metrics.height());
        item.color = format.foreground().style() != Qt::NoBrush ? format.foreground().color().rgb()
                                                                : paperColor(o.font.color);
        item.wordWrap = false;
        item.clipped = false;
        return item;
    }

    // The layout draws the bullet or number of a list item itself, left of its first line; here
    // it becomes a text like the others.
    void addListMarker(std::vector<PageItem>& items, const QTextBlock& block, QPointF origin,
        const QRectF& inner, const ReportObject& o)
    {
        const QTextList* list = block.textList();
        const QTextLayout* layout = block.layout();
        if (!list || layout->lineCount() == 0 || block.begin().atEnd())
            return;
        const QTextLine first = layout->lineAt(0);
        if (origin.y() + first.y() + first.height() > inner.bottom() + 0.01)
            return;
        QString marker;
        switch (list->format().style()) {
        case QTextListFormat::ListDisc:
            marker = QStringLiteral("\u2022");
            break;
        case QTextListFormat::ListCircle:
            marker = QStringLiteral("\u25E6");
            break;
        case QTextListFormat::ListSquare:
            marker = QStringLiteral("\u25AA");
            break;
        default:
            marker = list->itemText(block);
            break;
        }
        if (marker.isEmpty())
            return;
        const QTextCharFormat format = block.begin().fragment().charFormat();
        const QFontMetricsF metrics(format.font());
        const double width = metrics.horizontalAdvance(marker);
        const double left = origin.x() + first.x() - metrics.horizontalAdvance(u' ') - width;
        items.push_back(textItem(marker, format, left, width, origin.y() + first.y() + first.ascent(), o));
    }

    void layOut(
        std::vector<PageItem>& items, QTextDocument& document, const QRectF& box, const ReportObject& o)
    {
        // Report units are pixels at 96 dpi; the layout measures for such a device.
        QImage device(1, 1, QImage::Format_ARGB32);
        device.setDotsPerMeterX(3780);
        device.setDotsPerMeterY(3780);
        document.documentLayout()->setPaintDevice(&device);
        document.setDocumentMargin(0);
        QFont base = pixelFont(o.font.family, std::max(1, o.font.pixelHeight));
        base.setBold(o.font.bold);
        base.setItalic(o.font.italic);
        base.setUnderline(o.font.underline);
        base.setStrikeOut(o.font.strikeOut);
        document.setDefaultFont(paintedFont(base));
        normalizeFonts(document, paintedFont(base));
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(QTextOption::WordWrap);
        document.setDefaultTextOption(option);
        const QRectF inner = box.adjusted(o.gapX, o.gapY, -o.gapX, -o.gapY);
        document.setTextWidth(std::max(0.0, inner.width()));

        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            // Blocks in table cells are laid out relative to their cell; the document's layout
            // adds where the cell is.
            const QPointF origin
                = inner.topLeft() + document.documentLayout()->blockBoundingRect(block).topLeft();
            const QString text = block.text();
            addListMarker(items, block, origin, inner, o);
            const bool justified = block.blockFormat().alignment() & Qt::AlignJustify;
            for (int l = 0; l < layout->lineCount(); ++l) {
                const QTextLine line = layout->lineAt(l);
                const double top = origin.y() + line.y();
                if (top + line.height() > inner.bottom() + 0.01)
                    continue; // a cell beside may still have lines that fit
                const int lineStart = line.textStart();
                const int lineEnd = lineStart + line.textLength();
                const bool lastLine = l == layout->lineCount() - 1;
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    const QTextFragment fragment = it.fragment();
                    const int start = std::max(lineStart, fragment.position() - block.position());
                    const int end
                        = std::min(lineEnd, fragment.position() - block.position() + fragment.length());
                    if (start >= end)
                        continue;
                    const QTextCharFormat format = fragment.charFormat();
                    for (const auto& [from, to] : pieces(text, start, end, justified && !lastLine)) {
                        const double x1 = line.cursorToX(from);
                        const double x2 = line.cursorToX(to);
                        const QRectF area(
                            origin.x() + std::min(x1, x2), top, std::abs(x2 - x1), line.height());
                        if (format.background().style() != Qt::NoBrush) {
                            PageItem fill;
                            fill.kind = PageItem::Kind::Fill;
                            fill.box = area;
                            fill.color = format.background().color().rgb();
                            items.push_back(std::move(fill));
                        }
                        const QString piece = text.mid(from, to - from);
                        if (!piece.trimmed().isEmpty())
                            items.push_back(
                                textItem(piece, format, area.left(), area.width(), top + line.ascent(), o));
                    }
                }
            }
        }
    }

    // Qt reads elements nested deeply in a time that grows with the square of their depth or
    // worse, and lays out nested tables in one that doubles with each level: a template could stop
    // the report for hours. Elements nested deeper than these lose their tags and keep their text.
    constexpr int kMaxHtmlDepth = 48;
    constexpr int kMaxTableDepth = 6;
    constexpr qsizetype kMaxHtml = 64 * 1024;

    // Elements without content, and those that the next of their kind closes, add no depth.
    bool nests(QStringView name)
    {
        static const char16_t* const kFlat[] = { u"br", u"img", u"hr", u"meta", u"link", u"input", u"col",
            u"area", u"base", u"wbr", u"param", u"source", u"li", u"p", u"td", u"th", u"tr", u"dt", u"dd",
            u"option", u"thead", u"tbody", u"tfoot", u"!--", u"!doctype" };
        return !std::any_of(std::begin(kFlat), std::end(kFlat),
            [&](const char16_t* flat) { return name.compare(flat, Qt::CaseInsensitive) == 0; });
    }

    QString shallowHtml(const QString& html)
    {
        QString out;
        qsizetype copied = 0;
        int depth = 0;
        int tables = 0;
        for (qsizetype i = html.indexOf(u'<'); i >= 0 && i + 1 < html.size(); i = html.indexOf(u'<', i + 1)) {
            const bool closing = html[i + 1] == u'/';
            qsizetype nameEnd = i + (closing ? 2 : 1);
            while (nameEnd < html.size()
                && (html[nameEnd].isLetterOrNumber() || html[nameEnd] == u'!' || html[nameEnd] == u'-'))
                ++nameEnd;
            const QStringView name
                = QStringView(html).mid(i + (closing ? 2 : 1), nameEnd - i - (closing ? 2 : 1));
            const qsizetype end = html.indexOf(u'>', i);
            if (name.isEmpty() || !nests(name) || (end > 0 && html[end - 1] == u'/'))
                continue;
            const bool table = name.compare(u"table", Qt::CaseInsensitive) == 0;
            bool drop = false;
            if (closing) {
                drop = depth > kMaxHtmlDepth || (table && tables > kMaxTableDepth);
                depth = std::max(0, depth - 1);
                tables = table ? std::max(0, tables - 1) : tables;
            } else {
                drop = ++depth > kMaxHtmlDepth || (table && ++tables > kMaxTableDepth);
            }
            if (drop) {
                out += QStringView(html).mid(copied, i - copied);
                copied = end < 0 ? html.size() : end + 1;
            }
            if (end < 0)
                break;
            i = end;
        }
        if (copied == 0)
            return html;
        out += QStringView(html).mid(copied);
        return out;
    }

} // namespace

bool isRtf(QStringView source) { return source.startsWith(u"{\\rtf"); }

std::unique_ptr<QTextDocument> richTextDocument(const QString& source)
{
    if (isRtf(source))
        return RtfReader(source).read();
    auto document = std::make_unique<SealedDocument>();
    document->setHtml(shallowHtml(source.left(kMaxHtml)));
    return document;
}

void addRichText(std::vector<PageItem>& items, const CompiledReport& r, const CompiledObject& c,
    const QRectF& box, const EvalContext& context)
{
    const ReportObject& o = *c.object;
    std::optional<double> number;
    // Bound to a field, the field holds the source.
    auto document = richTextDocument(
        c.mode == CompiledObject::Mode::Bound ? objectText(r, c, context, number) : o.richText);
    const int length = document->characterCount() - 1;
    // From the last bracket back, so that the places of those before stay where they were read.
    for (auto f = c.richTextFields.rbegin(); f != c.richTextFields.rend(); ++f) {
        if (f->position + f->length > length || document->characterAt(f->position) != u'[')
            continue;
        QTextCursor cursor(document.get());
        cursor.setPosition(f->position + 1); // the format of the bracket itself
        const QTextCharFormat format = cursor.charFormat();
        cursor.setPosition(f->position);
        cursor.setPosition(f->position + f->length, QTextCursor::KeepAnchor);
        cursor.insertText(expressionText(r, c, f->expression, context), format);
    }
    layOut(items, *document, box, o);
}

} // namespace quelvar::report
