// Writes a definition as template XML. Values equal to the format's defaults are left out, so a
// template shows what is particular to it.
#include "template_file.h"
#include "template_names.h"

#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <cerrno>

namespace quelvar::report {

namespace {

    // Serialises a ReportDefinition into indented XML through one QXmlStreamWriter owned by the
    // anonymous Writer class, and then saves those bytes to disk. Writer::write visits the parts
    // in a fixed order: settings, script, datasets, variables, pages with their bands and objects,
    // then data pages. Each element is opened by start and must be closed by a matching
    // writeEndElement. The helpers whose names end in If compare a value against a
    // default-constructed owner or a literal and emit the attribute only when it differs; names,
    // geometry and some kinds are always emitted. Text that XML cannot carry is replaced by the
    // hex of its UTF-16 units. templateBytes builds the bytes in memory; saveTemplate first checks
    // that an existing file is writable and then commits through QSaveFile.
    bool isXmlChar(char32_t c)
    {
        // These are the XML 1.0 Char ranges. Other C0 controls, lone surrogates and U+FFFE/U+FFFF
        // fail: for example U+0001 returns false, and so does U+FFFE.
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
                // Skips the low surrogate, which was already consumed into c.
                ++i;
            }
            if (!isXmlChar(c) || (asElementText && c == u'\r'))
                return false;
        }
        // An empty text also reaches this line, so it counts as surviving.
        return true;
    }

    QString utf16Hex(QStringView text)
    {
        QString out;
        // Every code unit becomes exactly four lowercase hex digits, so "é" followed by U+0001
        // gives "00e90001". A surrogate pair becomes two separate groups, which a reader must
        // decode four digits at a time.
        out.reserve(text.size() * 4);
        for (const QChar c : text)
            out += QString::number(c.unicode(), 16).rightJustified(4, u'0');
        return out;
    }

    // This is the shortest form that parses back to the same double, so 0.1 gives "0.1" rather
    // than a long expansion. QString::number ignores the user's locale, so the decimal point is
    // always '.'.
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
        // Only Kind::Rgb breaks out of the switch to reach this line. It is written as "#rrggbb",
        // and HexRgb drops any alpha.
        return QColor::fromRgb(color.rgb).name(QColor::HexRgb);
    }

    class Writer {
    public:
        // m_xml appends into the caller's QByteArray, which must outlive this Writer.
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
            // The format number is written on every template, whatever the definition holds.
            attr(u"format", QString::number(names::kFormat));
            writeSettings(d.settings);
            // Each script line becomes its own line element through writeCodedText, so a CR or
            // control character affects only that line.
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
            // All report pages come before any data page. A data page's width and height are
            // written unconditionally.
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
            // The element-text flag is false because attribute values keep a CR. A failing name
            // such as "a" plus U+0001 is written as name.utf16="00610001" instead of name.
            if (survives(value, false))
                attr(name, value);
            else
                attr(name.toString() + QStringLiteral(".utf16"), utf16Hex(value));
        }
        void textIf(QStringView name, const QString& value)
        {
            // An empty value writes nothing, so a reader sees an empty text and an absent one the
            // same way.
            if (!value.isEmpty())
                text(name, value);
        }
        void numberIf(QStringView name, double value, double fallback)
        {
            // This is an exact double comparison: 0.0 and -0.0 compare equal and are both omitted
            // when the fallback is 0.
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
            // The enum value is written as the word that wordOf finds for it in the given table,
            // never as a number.
            if (value != fallback)
                attr(name, names::wordOf(words, value).toString());
        }
        void colorIf(QStringView name, const Color& value, const Color& fallback)
        {
            // Color is compared only through operator==, hence the negation.
            if (!(value == fallback))
                attr(name, colorText(value));
        }

        void writeLines(const QStringList& lines)
        {
            for (const QString& line : lines)
                writeCodedText(u"line", line);
        }

        // Element text, or the hex of its UTF-16 code units when XML would not carry it.
        void writeCodedText(QStringView element, const QString& value)
        {
            start(element);
            // Element text fails on a CR as well, so "a\rb" becomes an empty element with
            // text.utf16="0061000d0062".
            if (survives(value, true))
                m_xml.writeCharacters(value);
            else
                attr(u"text.utf16", utf16Hex(value));
            m_xml.writeEndElement();
        }

        void writeSettings(const ReportSettings& s)
        {
            start(u"settings");
            textIf(u"format-version", s.formatVersion);
            textIf(u"printer", s.printer);
            // The kind is compared against the literal ReportKind::Graphic, not against a
            // default-constructed ReportSettings.
            wordIf(u"kind", names::kReportKinds, s.kind, ReportKind::Graphic);
            textIf(u"script-language", s.scriptLanguage);
            m_xml.writeEndElement();
        }

        void writePage(const ReportPage& p)
        {
            // A default-constructed page gives the reference for paper and orientation. Size and
            // all four margins are written whatever their value.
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
            // The band kind, top, width and height are always written; only left, row-count and
            // the flags are compared with a default Band.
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
            // There is no default branch, so a kind outside these five cases produces no element
            // at all.
            switch (o.kind) {
            case ObjectKind::Text:
                writeTextObject(o);
                break;
            case ObjectKind::Line:
                writeLineObject(o);
                break;
            case ObjectKind::Barcode:
                writeBarcodeObject(o);
                break;
            case ObjectKind::RichText:
                writeRichTextObject(o);
                break;
            case ObjectKind::CrossTab:
                writeCrossTabObject(o);
                break;
            }
        }

        void writeGeometry(const ReportObject& o)
        {
            // Every object kind writes its name and all four coordinates, never comparing them
            // with defaults.
            text(u"name", o.name);
            attr(u"left", number(o.left));
            attr(u"top", number(o.top));
            attr(u"width", number(o.width));
            attr(u"height", number(o.height));
        }

        void writeLineObject(const ReportObject& o)
        {
            // Each object writer builds its own default ReportObject, and all its If comparisons
            // are made against that one instance.
            const ReportObject d;
            start(u"line-object");
            writeGeometry(o);
            colorIf(u"color", o.lineColor, d.lineColor);
            numberIf(u"thickness", o.lineWidth, d.lineWidth);
            wordIf(u"style", names::kLineStyles, o.lineStyle, d.lineStyle);
            m_xml.writeEndElement();
        }

        void writeTextObject(const ReportObject& o)
        {
            const ReportObject d;
            start(u"text-object");
            writeGeometry(o);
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
            writeTextParts(o);
            m_xml.writeEndElement();
        }

        void writeBarcodeObject(const ReportObject& o)
        {
            const ReportObject d;
            start(u"barcode-object");
            writeGeometry(o);
            // The symbology is always written, unlike the barcode fields that follow it.
            attr(u"symbology", names::wordOf(names::kSymbologies, o.barcode.symbology).toString());
            flagIf(u"show-text", o.barcode.showText, d.barcode.showText);
            numberIf(u"rotation", o.barcode.rotation, d.barcode.rotation);
            colorIf(u"color", o.barcode.color, d.barcode.color);
            colorIf(u"fill", o.fill, d.fill);
            flagIf(u"expressions", o.expressions, d.expressions);
            textIf(u"dataset", o.dataset);
            textIf(u"field", o.field);
            writeTextParts(o);
            m_xml.writeEndElement();
        }

        void writeRichTextObject(const ReportObject& o)
        {
            const ReportObject d;
            start(u"rich-text-object");
            writeGeometry(o);
            colorIf(u"fill", o.fill, d.fill);
            flagIf(u"expressions", o.expressions, d.expressions);
            numberIf(u"gap-x", o.gapX, d.gapX);
            numberIf(u"gap-y", o.gapY, d.gapY);
            writeFrame(u"frame", o.frame, d.frame);
            // The rich-text source is always written as a source element, even when it is empty,
            // and it falls back to text.utf16 like script lines.
            writeCodedText(u"source", o.richText);
            m_xml.writeEndElement();
        }

        void writeCrossTabObject(const ReportObject& o)
        {
            const CrossTab& x = o.crossTab;
            // Cross-tab fields are compared against a default CrossTab, not against the enclosing
            // object's default.
            const CrossTab d;
            start(u"cross-tab-object");
            writeGeometry(o);
            textIf(u"dataset", x.dataset);
            flagIf(u"total-column", x.totalColumn, d.totalColumn);
            flagIf(u"total-row", x.totalRow, d.totalRow);
            numberIf(u"row-height", x.rowHeight, d.rowHeight);
            numberIf(u"cell-width", x.cellWidth, d.cellWidth);
            // Row keys, column keys, values and column widths each repeat as their own element in
            // list order. A reader rebuilds the lists from that order.
            for (const QString& key : x.rowKeys) {
                start(u"row-key");
                text(u"expression", key);
                m_xml.writeEndElement();
            }
            for (const QString& key : x.columnKeys) {
                start(u"column-key");
                text(u"expression", key);
                m_xml.writeEndElement();
            }
            for (const CrossValue& v : x.values) {
                start(u"value");
                text(u"expression", v.expression);
                // The aggregate function is compared with that of a default-constructed
                // CrossValue.
                wordIf(u"function", names::kCrossFunctions, v.function, CrossValue().function);
                writeDisplayFormat(v.format);
                m_xml.writeEndElement();
            }
            // Each width is written with number() under units, even when the list repeats the same
            // value.
            for (const double width : x.columnWidths) {
                start(u"column-width");
                attr(u"units", number(width));
                m_xml.writeEndElement();
            }
            writeCellStyle(u"header-style", x.header, d.header);
            writeCellStyle(u"cell-style", x.cell, d.cell);
            writeCellStyle(u"total-style", x.total, d.total);
            writeFrame(u"grid", x.grid, d.grid);
            m_xml.writeEndElement();
        }

        void writeCellStyle(QStringView element, const CellStyle& style, const CellStyle& fallback)
        {
            // The whole style element is dropped when it equals the fallback. Otherwise each field
            // is compared separately, so a style that differs only in font writes an element
            // holding just a font child.
            if (style == fallback)
                return;
            start(element);
            colorIf(u"fill", style.fill, fallback.fill);
            wordIf(u"h-align", names::kHAligns, style.hAlign, fallback.hAlign);
            writeFont(style.font, fallback.font);
            m_xml.writeEndElement();
        }

        // Font, frame, display format and lines, as a text object and a barcode have them.
        void writeTextParts(const ReportObject& o)
        {
            // The order is font, frame, display format and then lines, and text and barcode
            // objects share it.
            const ReportObject d;
            writeFont(o.font, d.font);
            writeFrame(u"frame", o.frame, d.frame);
            writeDisplayFormat(o.displayFormat);
            writeLines(o.lines);
        }

        void writeFont(const Font& f, const Font& fallback)
        {
            // Once any field differs, family and size-px are always written. The four style flags
            // are compared with false rather than the fallback's flags, so each appears only when
            // true.
            if (f == fallback)
                return;
            start(u"font");
            text(u"family", f.family);
            attr(u"size-px", QString::number(f.pixelHeight));
            flagIf(u"bold", f.bold, false);
            flagIf(u"italic", f.italic, false);
            flagIf(u"underline", f.underline, false);
            flagIf(u"strike-out", f.strikeOut, false);
            colorIf(u"color", f.color, fallback.color);
            wordIf(u"charset", names::kCharsets, f.charset, fallback.charset);
            m_xml.writeEndElement();
        }

        void writeFrame(QStringView element, const Frame& f, const Frame& fallback)
        {
            // As with fonts, the sides are written only when set, while thickness, color and style
            // are compared against the fallback frame.
            if (f == fallback)
                return;
            start(element);
            flagIf(u"left", f.left, false);
            flagIf(u"top", f.top, false);
            flagIf(u"right", f.right, false);
            flagIf(u"bottom", f.bottom, false);
            numberIf(u"thickness", f.width, fallback.width);
            colorIf(u"color", f.color, fallback.color);
            wordIf(u"style", names::kLineStyles, f.style, fallback.style);
            m_xml.writeEndElement();
        }

        void writeDisplayFormat(const DisplayFormat& format)
        {
            // A format equal to a default DisplayFormat is skipped. Otherwise kind and format text
            // are both written.
            if (format == DisplayFormat())
                return;
            start(u"display-format");
            attr(u"kind", names::wordOf(names::kFormatKinds, format.kind).toString());
            text(u"format", format.format);
            m_xml.writeEndElement();
        }

        // This is the only state shared by every helper. Its open-element depth must balance,
        // since each start needs one writeEndElement.
        QXmlStreamWriter m_xml;
    };

} // namespace

QByteArray templateBytes(const ReportDefinition& definition)
{
    QByteArray out;
    // The temporary Writer is destroyed at the end of this statement, after writeEndDocument has
    // completed the output in out.
    Writer(&out).write(definition);
    return out;
}

void saveTemplate(const ReportDefinition& definition, const QString& path)
{
    const QByteArray bytes = templateBytes(definition);
    const auto cannotWrite = [&](const QString& reason) {
        // Every failure becomes an Error carrying the path and the reason text, thrown to the
        // caller.
        return Error(QStringLiteral("No se pudo escribir la plantilla «%1»: %2").arg(path, reason));
    };
    // Renaming over a read-only template succeeds where writing into it is refused; opening it for
    // appending, which changes nothing, asks the system first.
    if (QFileInfo(path).isFile()) {
        // The check runs only for an existing regular file, so a new path goes straight to
        // QSaveFile. Append mode does not truncate, so the probe leaves the old contents intact.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            throw cannotWrite(probe.errorString());
    }
    // Written beside the template and renamed over it, so a failed save keeps the old one.
    QSaveFile file(path);
    // This fails when, for example, the directory refuses new files; nothing on disk has changed
    // at that point.
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(file.errorString());
    // Qt's text for a failed write is often "Unknown error"; the system's reason stays in errno. The
    // flush comes first because commit() renames even when the last buffered bytes fail to reach
    // the disk.
    errno = 0;
    // A short or -1 write count stops the chain before flush and commit. The uncommitted QSaveFile
    // then discards its temporary file as it goes out of scope, so the old template stays in
    // place.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        throw cannotWrite(errno != 0 ? qt_error_string(errno) : file.errorString());
}

} // namespace quelvar::report
