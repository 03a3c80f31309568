// Writes a definition as template XML. Values equal to the format's defaults are left out, so a
// template shows what is particular to it.
#include "template_file.h"
#include "template_names.h"

#include "error.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace quelvar::report {

namespace {

    bool isXmlChar(char32_t c)
    {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF);
    }

    // Whether the text survives as XML. Element text also loses a CR to line-end normalisation;
    // attribute values are escaped by the writer and keep it.
    bool survives(QStringView text, bool asElementText)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            }
            if (!isXmlChar(c) || (asElementText && c == u'\r'))
                return false;
        }
        return true;
    }

    QString utf16Hex(QStringView text)
    {
        QString out;
        out.reserve(text.size() * 4);
        for (const QChar c : text)
            out += QString::number(c.unicode(), 16).rightJustified(4, u'0');
        return out;
    }

    QString number(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

    QString colorText(const Color& color)
    {
        switch (color.kind) {
        case Color::Kind::None:
            return names::kNone.toString();
        case Color::Kind::WindowText:
            return names::kWindowText.toString();
        case Color::Kind::Rgb:
            break;
        }
        return QColor::fromRgb(color.rgb).name(QColor::HexRgb);
    }

    class Writer {
    public:
        explicit Writer(QByteArray* out)
            : m_xml(out)
        {
            m_xml.setAutoFormatting(true);
            m_xml.setAutoFormattingIndent(2);
        }

        void write(const ReportDefinition& d)
        {
            m_xml.writeStartDocument();
            start(u"report-definition");
            attr(u"format", QString::number(names::kFormat));
            writeSettings(d.settings);
            if (!d.settings.script.isEmpty()) {
                start(u"script");
                writeLines(d.settings.script);
                m_xml.writeEndElement();
            }
            if (!d.datasets.isEmpty()) {
                start(u"datasets");
                for (const QString& name : d.datasets) {
                    start(u"dataset");
                    text(u"name", name);
                    m_xml.writeEndElement();
                }
                m_xml.writeEndElement();
            }
            if (!d.variables.empty()) {
                start(u"variables");
                for (const Variable& v : d.variables) {
                    start(u"variable");
                    text(u"name", v.name);
                    text(u"expression", v.expression);
                    m_xml.writeEndElement();
                }
                m_xml.writeEndElement();
            }
            for (const ReportPage& page : d.pages)
                writePage(page);
            for (const DataPage& page : d.dataPages) {
                start(u"data-page");
                text(u"name", page.name);
                attr(u"width", number(page.width));
                attr(u"height", number(page.height));
                m_xml.writeEndElement();
            }
            m_xml.writeEndElement();
            m_xml.writeEndDocument();
        }

    private:
        void start(QStringView name) { m_xml.writeStartElement(name.toString()); }
        void attr(QStringView name, const QString& value) { m_xml.writeAttribute(name.toString(), value); }

        // A text that XML cannot carry goes as the hex of its UTF-16 code units instead.
        void text(QStringView name, const QString& value)
        {
            if (survives(value, false))
                attr(name, value);
            else
                attr(name.toString() + QStringLiteral(".utf16"), utf16Hex(value));
        }
        void textIf(QStringView name, const QString& value)
        {
            if (!value.isEmpty())
                text(name, value);
        }
        void numberIf(QStringView name, double value, double fallback)
        {
            if (value != fallback)
                attr(name, number(value));
        }
        void flagIf(QStringView name, bool value, bool fallback)
        {
            if (value != fallback)
                attr(name, value ? QStringLiteral("true") : QStringLiteral("false"));
        }
        template <class E, std::size_t N>
        void wordIf(QStringView name, const std::array<names::Word<E>, N>& words, E value, E fallback)
        {
            if (value != fallback)
                attr(name, names::wordOf(words, value).toString());
        }
        void colorIf(QStringView name, const Color& value, const Color& fallback)
        {
            if (!(value == fallback))
                attr(name, colorText(value));
        }

        void writeLines(const QStringList& lines)
        {
            for (const QString& line : lines) {
                start(u"line");
                if (survives(line, true))
                    m_xml.writeCharacters(line);
                else
                    attr(u"text.utf16", utf16Hex(line));
                m_xml.writeEndElement();
            }
        }

        void writeSettings(const ReportSettings& s)
        {
            start(u"settings");
            textIf(u"format-version", s.formatVersion);
            textIf(u"printer", s.printer);
            wordIf(u"kind", names::kReportKinds, s.kind, ReportKind::Graphic);
            textIf(u"script-language", s.scriptLanguage);
            m_xml.writeEndElement();
        }

        void writePage(const ReportPage& p)
        {
            const ReportPage d;
            start(u"page");
            text(u"name", p.name);
            numberIf(u"paper", p.paperCode, d.paperCode);
            attr(u"width-mm", number(p.paperWidth));
            attr(u"height-mm", number(p.paperHeight));
            wordIf(u"orientation", names::kOrientations, p.orientation, d.orientation);
            attr(u"margin-left-mm", number(p.marginLeft));
            attr(u"margin-right-mm", number(p.marginRight));
            attr(u"margin-top-mm", number(p.marginTop));
            attr(u"margin-bottom-mm", number(p.marginBottom));
            for (const Band& band : p.bands)
                writeBand(band);
            m_xml.writeEndElement();
        }

        void writeBand(const Band& b)
        {
            const Band d;
            start(u"band");
            text(u"name", b.name);
            attr(u"kind", names::wordOf(names::kBandKinds, b.kind).toString());
            numberIf(u"left", b.left, d.left);
            attr(u"top", number(b.top));
            attr(u"width", number(b.width));
            attr(u"height", number(b.height));
            textIf(u"condition", b.condition);
            textIf(u"dataset", b.dataset);
            numberIf(u"row-count", b.rowCount, d.rowCount);
            flagIf(u"start-new-page", b.startNewPage, d.startNewPage);
            flagIf(u"keep-together", b.keepTogether, d.keepTogether);
            flagIf(u"stretch", b.stretch, d.stretch);
            flagIf(u"reprint-on-new-page", b.reprintOnNewPage, d.reprintOnNewPage);
            flagIf(u"visible", b.visible, d.visible);
            for (const ReportObject& object : b.objects)
                writeObject(object);
            m_xml.writeEndElement();
        }

        void writeObject(const ReportObject& o)
        {
            const ReportObject d;
            const bool isText = o.kind == ObjectKind::Text;
            start(isText ? u"text-object" : u"line-object");
            text(u"name", o.name);
            attr(u"left", number(o.left));
            attr(u"top", number(o.top));
            attr(u"width", number(o.width));
            attr(u"height", number(o.height));
            if (!isText) {
                colorIf(u"color", o.lineColor, d.lineColor);
                numberIf(u"thickness", o.lineWidth, d.lineWidth);
                wordIf(u"style", names::kLineStyles, o.lineStyle, d.lineStyle);
                m_xml.writeEndElement();
                return;
            }
            colorIf(u"fill", o.fill, d.fill);
            wordIf(u"h-align", names::kHAligns, o.hAlign, d.hAlign);
            wordIf(u"v-align", names::kVAligns, o.vAlign, d.vAlign);
            flagIf(u"word-wrap", o.wordWrap, d.wordWrap);
            flagIf(u"clipped", o.clipped, d.clipped);
            flagIf(u"center-in-band", o.centerInBand, d.centerInBand);
            flagIf(u"expressions", o.expressions, d.expressions);
            numberIf(u"gap-x", o.gapX, d.gapX);
            numberIf(u"gap-y", o.gapY, d.gapY);
            textIf(u"dataset", o.dataset);
            textIf(u"field", o.field);
            if (!(o.font == d.font)) {
                const Font& f = o.font;
                start(u"font");
                text(u"family", f.family);
                attr(u"size-px", QString::number(f.pixelHeight));
                flagIf(u"bold", f.bold, false);
                flagIf(u"italic", f.italic, false);
                flagIf(u"underline", f.underline, false);
                flagIf(u"strike-out", f.strikeOut, false);
                colorIf(u"color", f.color, d.font.color);
                wordIf(u"charset", names::kCharsets, f.charset, d.font.charset);
                m_xml.writeEndElement();
            }
            if (!(o.frame == d.frame)) {
                const Frame& f = o.frame;
                start(u"frame");
                flagIf(u"left", f.left, false);
                flagIf(u"top", f.top, false);
                flagIf(u"right", f.right, false);
                flagIf(u"bottom", f.bottom, false);
                numberIf(u"thickness", f.width, d.frame.width);
                colorIf(u"color", f.color, d.frame.color);
                wordIf(u"style", names::kLineStyles, f.style, d.frame.style);
                m_xml.writeEndElement();
            }
            if (!(o.displayFormat == d.displayFormat)) {
                start(u"display-format");
                attr(u"kind", names::wordOf(names::kFormatKinds, o.displayFormat.kind).toString());
                text(u"format", o.displayFormat.format);
                m_xml.writeEndElement();
            }
            writeLines(o.lines);
            m_xml.writeEndElement();
        }

        QXmlStreamWriter m_xml;
    };

} // namespace

QByteArray templateBytes(const ReportDefinition& definition)
{
    QByteArray out;
    Writer(&out).write(definition);
    return out;
}

void saveTemplate(const ReportDefinition& definition, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(templateBytes(definition)) < 0 || !file.commit())
        throw Error(
            QStringLiteral("No se pudo escribir la plantilla «%1»: %2").arg(path, file.errorString()));
}

} // namespace quelvar::report
