// Reads template XML. Built for hostile files: no DTD (so no entity tricks), a bounded depth, a
// bounded number of elements, numbers within sane ranges; whatever was read before a problem stays.
#include "template_file.h"
#include "template_names.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <cmath>

namespace quelvar::report {

namespace {

    // Counts open elements, the root included. The deepest nesting read below is six levels
    // (report-definition, page, band, cross-tab-object, value, display-format). Going past sixteen
    // stops reading.
    constexpr int kMaxDepth = 16;
    // Every start element seen by nextChild counts, unknown and skipped ones too.
    constexpr int kMaxElements = 200000;
    // Past this many, problems are only counted, and finish() sums them up in one line.
    constexpr int kMaxProblems = 50;
    // Bound for positions and sizes in report units. kMaxMm bounds paper sizes and margins in
    // millimetres.
    constexpr double kMaxUnits = 100000; // about 26 m
    constexpr double kMaxMm = 10000;

    // Recursive descent that follows the element tree. Each readX starts right after nextChild
    // returned its element's start, and must consume up to that element's end tag. Results go
    // straight into the referenced definition, so whatever was added before a stop stays there.
    class Reader {
    public:
        Reader(const QByteArray& bytes, ReportDefinition& definition)
            : m_xml(bytes)
            , m_def(definition)
        {
        }

        // Tokens before the root, such as the XML declaration or comments, fall through
        // nextChild's default case.
        QStringList read()
        {
            QStringView root;
            if (!nextChild(root)) {
                // An error from the XML tokenizer is already a problem, so this message is added
                // only when nothing else was recorded.
                if (m_problems.isEmpty())
                    problem(QStringLiteral("el archivo no tiene contenido XML"));
                return finish();
            }
            // A different root stops reading at once, before anything is added to the definition.
            if (root != u"report-definition") {
                problem(QStringLiteral("«%1» no es una definición de informe").arg(root));
                return finish();
            }
            // Out-of-range or non-numeric values such as "0" or "x" are reported and leave kFormat
            // in place.
            Attrs a(*this);
            int format = names::kFormat;
            a.integer(u"format", format, 1, 1000000);
            a.done();
            if (format > names::kFormat)
                problem(QStringLiteral("formato %1 más reciente que el %2 de este programa")
                            .arg(format)
                            .arg(names::kFormat));
            // Sections may come in any order and may repeat. A second "script" appends its lines
            // to those already held.
            QStringView name;
            while (nextChild(name)) {
                if (name == u"settings")
                    readSettings();
                else if (name == u"script")
                    readLines(m_def.settings.script);
                else if (name == u"datasets")
                    readDatasets();
                else if (name == u"variables")
                    readVariables();
                else if (name == u"page")
                    readPage();
                else if (name == u"data-page")
                    readDataPage();
                else
                    unknown(name);
            }
            return finish();
        }

    private:
        // Attribute access for the current element: every attribute must be taken once, values
        // that cannot be used are reported and leave the field as it was.
        class Attrs {
        public:
            // Must be built while the element's start is the current token, because attributes()
            // belongs to the current token. m_used runs parallel to m_attrs.
            explicit Attrs(Reader& r)
                : m_r(r)
                , m_attrs(r.m_xml.attributes())
                , m_used(m_attrs.size(), false)
            {
            }

            // Tries the plain attribute first, then "<name>.utf16" as hex UTF-16 units; for
            // example "00410042" gives "AB". It returns true when either is present, even when the
            // hex is bad and `out` is unchanged. When both are present only the plain one is
            // taken, and done() reports the other as unknown.
            bool text(QStringView name, QString& out)
            {
                if (const auto v = take(name)) {
                    out = v->toString();
                    return true;
                }
                const QString hexName = name.toString() + QStringLiteral(".utf16");
                if (const auto v = take(hexName)) {
                    if (!fromHex(*v, out))
                        bad(hexName, *v);
                    return true;
                }
                return false;
            }
            // Bounds are inclusive. Text that does not parse, NaN, infinity, or a value outside
            // the range (for example width="-1" with min 0) is reported and leaves `out` alone.
            void number(QStringView name, double& out, double min, double max)
            {
                if (const auto v = take(name)) {
                    bool ok = false;
                    const double d = v->toDouble(&ok);
                    if (ok && std::isfinite(d) && d >= min && d <= max)
                        out = d;
                    else
                        bad(name, *v);
                }
            }
            // toInt fails on "1.5" and on values too large for int; both are reported the same way
            // as out-of-range ones.
            void integer(QStringView name, int& out, int min, int max)
            {
                if (const auto v = take(name)) {
                    bool ok = false;
                    const int i = v->toInt(&ok);
                    if (ok && i >= min && i <= max)
                        out = i;
                    else
                        bad(name, *v);
                }
            }
            // Only the lowercase words are accepted; "1" or "TRUE" are reported.
            void flag(QStringView name, bool& out)
            {
                if (const auto v = take(name)) {
                    if (*v == u"true" || *v == u"false")
                        out = *v == u"true";
                    else
                        bad(name, *v);
                }
            }
            template <class E, std::size_t N>
            void word(QStringView name, const std::array<names::Word<E>, N>& words, E& out)
            {
                if (const auto v = take(name)) {
                    if (const auto e = names::valueOf(words, *v))
                        out = *e;
                    else
                        bad(name, *v);
                }
            }
            // The hex form must be "#" plus exactly six hex digits, so "#ff0000" gives 0xff0000,
            // while "#fff" (four characters) is reported.
            void color(QStringView name, Color& out)
            {
                if (const auto v = take(name)) {
                    if (*v == names::kNone) {
                        out = Color::none();
                    } else if (*v == names::kWindowText) {
                        out = Color::windowText();
                    } else {
                        bool ok = v->size() == 7 && v->startsWith(u'#');
                        const uint rgb = ok ? v->mid(1).toUInt(&ok, 16) : 0;
                        if (ok)
                            out = Color::fromRgb(rgb);
                        else
                            bad(name, *v);
                    }
                }
            }
            // Reports every attribute that no accessor took, including one that was misspelt or
            // given twice under plain and ".utf16" names.
            void done()
            {
                for (qsizetype i = 0; i < m_attrs.size(); ++i) {
                    if (!m_used[i])
                        m_r.problem(
                            QStringLiteral("atributo desconocido «%1»").arg(m_attrs[i].qualifiedName()));
                }
            }

        private:
            // Returns the first untaken attribute with that qualified name and marks it taken, so
            // asking twice for one name gives nullopt the second time.
            std::optional<QStringView> take(QStringView name)
            {
                for (qsizetype i = 0; i < m_attrs.size(); ++i) {
                    if (!m_used[i] && m_attrs[i].qualifiedName() == name) {
                        m_used[i] = true;
                        return m_attrs[i].value();
                    }
                }
                return std::nullopt;
            }
            void bad(QStringView name, QStringView value)
            {
                // The value is cut to 40 characters so a huge attribute cannot bloat the message.
                m_r.problem(QStringLiteral("valor no válido en «%1»: «%2»").arg(name, value.left(40)));
            }
            // Each group of four hex digits becomes one UTF-16 unit; "004100e9" gives "Aé". A
            // length that is not a multiple of four, or a group that is not hex, fails and leaves
            // `out` untouched. Empty hex gives an empty string and succeeds.
            static bool fromHex(QStringView hex, QString& out)
            {
                if (hex.size() % 4 != 0)
                    return false;
                QString text;
                text.reserve(hex.size() / 4);
                for (qsizetype i = 0; i < hex.size(); i += 4) {
                    bool ok = false;
                    const uint unit = hex.mid(i, 4).toUInt(&ok, 16);
                    if (!ok)
                        return false;
                    text += QChar(char16_t(unit));
                }
                out = text;
                return true;
            }

            Reader& m_r;
            QXmlStreamAttributes m_attrs;
            std::vector<bool> m_used;
        };

        // The summary line carries no position. With 57 problems the list holds the first 50 plus
        // "y 7 problemas más".
        QStringList finish()
        {
            if (m_dropped > 0)
                m_problems.append(QStringLiteral("y %1 problemas más").arg(m_dropped));
            return m_problems;
        }

        // Prefixes the tokenizer's line and column at the moment of the call.
        void problem(const QString& text)
        {
            if (m_problems.size() >= kMaxProblems) {
                ++m_dropped;
                return;
            }
            m_problems.append(QStringLiteral("línea %1, columna %2: %3")
                                  .arg(m_xml.lineNumber())
                                  .arg(m_xml.columnNumber())
                                  .arg(text));
        }

        // Ends reading for good; what was read stays.
        void fatal(const QString& text)
        {
            // Only the first stop is recorded; later fatal calls add nothing.
            if (!m_stopped)
                problem(text);
            m_stopped = true;
        }

        // Every token passes through here, so once m_stopped is set, every loop in the reader
        // ends. A DTD is refused whole, so no entity it declares is ever used.
        bool advance()
        {
            if (m_stopped)
                return false;
            m_xml.readNext();
            if (m_xml.hasError()) {
                fatal(m_xml.errorString());
                return false;
            }
            if (m_xml.tokenType() == QXmlStreamReader::DTD) {
                fatal(QStringLiteral("la plantilla declara un DTD, que no se admite"));
                return false;
            }
            return true;
        }

        // Moves to the next child element of the element being read and gives its name; false at
        // the end of that element or when reading has stopped.
        bool nextChild(QStringView& name)
        {
            while (advance()) {
                switch (m_xml.tokenType()) {
                case QXmlStreamReader::StartElement:
                    // Depth rises on each start and falls on each end. Because an end returns
                    // false, a caller's loop ends exactly at its own element's end tag.
                    if (++m_depth > kMaxDepth) {
                        fatal(QStringLiteral("elementos anidados a más de %1 niveles").arg(kMaxDepth));
                        return false;
                    }
                    if (++m_elements > kMaxElements) {
                        fatal(QStringLiteral("la plantilla tiene más de %1 elementos").arg(kMaxElements));
                        return false;
                    }
                    name = m_xml.name();
                    return true;
                case QXmlStreamReader::EndElement:
                    --m_depth;
                    return false;
                case QXmlStreamReader::EndDocument:
                    return false;
                // Non-whitespace text between elements is reported, and reading goes on.
                case QXmlStreamReader::Characters:
                    if (!m_xml.isWhitespace())
                        problem(QStringLiteral("texto fuera de lugar"));
                    break;
                // Comments, processing instructions and the document start are ignored.
                default:
                    break;
                }
            }
            return false;
        }

        // Consumes an element's whole subtree. The recursion is bounded because nextChild stops
        // past kMaxDepth.
        void skip()
        {
            QStringView name;
            while (nextChild(name))
                skip();
        }

        void unknown(QStringView name)
        {
            problem(QStringLiteral("elemento desconocido «%1»").arg(name));
            skip();
        }

        // Only attributes: any child is unknown.
        void leaf()
        {
            // Needed even when no child is expected: it consumes the element's end tag, and
            // without it the parent's next nextChild would see that end and close the parent
            // early.
            QStringView name;
            while (nextChild(name))
                unknown(name);
        }

        // Collects character data, CDATA included, up to the end tag. A child element is reported
        // and skipped. The depth is raised here because this loop bypasses nextChild, and the
        // skip's final end tag lowers it again.
        QString readText()
        {
            QString text;
            while (advance()) {
                switch (m_xml.tokenType()) {
                case QXmlStreamReader::Characters:
                    text += m_xml.text();
                    break;
                case QXmlStreamReader::StartElement:
                    ++m_depth;
                    unknown(m_xml.name());
                    break;
                case QXmlStreamReader::EndElement:
                    --m_depth;
                    return text;
                default:
                    break;
                }
            }
            return text;
        }

        // Each <line> becomes one entry, appended after lines already held.
        void readLines(QStringList& lines)
        {
            Attrs(*this).done();
            QStringView name;
            while (nextChild(name)) {
                if (name == u"line")
                    lines.append(readCodedText());
                else
                    unknown(name);
            }
        }

        // Settings take attributes only; any child is reported.
        void readSettings()
        {
            ReportSettings& s = m_def.settings;
            Attrs a(*this);
            a.text(u"format-version", s.formatVersion);
            a.text(u"printer", s.printer);
            a.word(u"kind", names::kReportKinds, s.kind);
            a.text(u"script-language", s.scriptLanguage);
            a.done();
            leaf();
        }

        // A dataset without a name is still appended, as an empty string, and duplicates are kept.
        void readDatasets()
        {
            Attrs(*this).done();
            QStringView name;
            while (nextChild(name)) {
                if (name != u"dataset") {
                    unknown(name);
                    continue;
                }
                Attrs a(*this);
                QString dataset;
                a.text(u"name", dataset);
                a.done();
                m_def.datasets.append(dataset);
                leaf();
            }
        }

        // Like datasets: each <variable> is appended even when its attributes were missing or bad.
        void readVariables()
        {
            Attrs(*this).done();
            QStringView name;
            while (nextChild(name)) {
                if (name != u"variable") {
                    unknown(name);
                    continue;
                }
                Variable v;
                Attrs a(*this);
                a.text(u"name", v.name);
                a.text(u"expression", v.expression);
                a.done();
                m_def.variables.push_back(v);
                leaf();
            }
        }

        // Appended even when width or height were bad; those fields keep DataPage's own defaults.
        void readDataPage()
        {
            DataPage p;
            Attrs a(*this);
            a.text(u"name", p.name);
            a.number(u"width", p.width, 0, kMaxUnits);
            a.number(u"height", p.height, 0, kMaxUnits);
            a.done();
            m_def.dataPages.push_back(p);
            leaf();
        }

        void readPage()
        {
            // The page is appended before its attributes are read. The reference stays usable
            // because only p.bands grows below this point.
            m_def.pages.emplace_back();
            ReportPage& p = m_def.pages.back();
            Attrs a(*this);
            a.text(u"name", p.name);
            a.integer(u"paper", p.paperCode, 0, 1000000);
            a.number(u"width-mm", p.paperWidth, 1, kMaxMm);
            a.number(u"height-mm", p.paperHeight, 1, kMaxMm);
            a.word(u"orientation", names::kOrientations, p.orientation);
            a.number(u"margin-left-mm", p.marginLeft, 0, kMaxMm);
            a.number(u"margin-right-mm", p.marginRight, 0, kMaxMm);
            a.number(u"margin-top-mm", p.marginTop, 0, kMaxMm);
            a.number(u"margin-bottom-mm", p.marginBottom, 0, kMaxMm);
            a.done();
            QStringView name;
            while (nextChild(name)) {
                if (name == u"band")
                    readBand(p);
                else
                    unknown(name);
            }
        }

        void readBand(ReportPage& page)
        {
            page.bands.emplace_back();
            Band& b = page.bands.back();
            Attrs a(*this);
            a.text(u"name", b.name);
            QString kind;
            a.text(u"kind", kind);
            // Kind is read as text, so "kind.utf16" also works. A missing or unknown kind is
            // reported and b.kind keeps its default.
            if (const auto k = names::valueOf(names::kBandKinds, kind))
                b.kind = *k;
            else
                problem(QStringLiteral("banda sin clase válida: «%1»").arg(kind.left(40)));
            // Bands may sit at negative positions, but their width and height must be at least
            // zero.
            a.number(u"left", b.left, -kMaxUnits, kMaxUnits);
            a.number(u"top", b.top, -kMaxUnits, kMaxUnits);
            a.number(u"width", b.width, 0, kMaxUnits);
            a.number(u"height", b.height, 0, kMaxUnits);
            a.text(u"condition", b.condition);
            a.text(u"dataset", b.dataset);
            a.integer(u"row-count", b.rowCount, 0, 1000000);
            a.flag(u"start-new-page", b.startNewPage);
            a.flag(u"keep-together", b.keepTogether);
            a.flag(u"stretch", b.stretch);
            a.flag(u"reprint-on-new-page", b.reprintOnNewPage);
            a.flag(u"visible", b.visible);
            a.done();
            QStringView name;
            while (nextChild(name)) {
                if (name == u"text-object")
                    readTextObject(b);
                else if (name == u"line-object")
                    readLineObject(b);
                else if (name == u"barcode-object")
                    readBarcodeObject(b);
                else if (name == u"rich-text-object")
                    readRichTextObject(b);
                else if (name == u"cross-tab-object")
                    readCrossTabObject(b);
                else
                    unknown(name);
            }
        }

        // Shared by all object kinds. Unlike bands, objects accept a negative width and height.
        void readGeometry(Attrs& a, ReportObject& o)
        {
            a.text(u"name", o.name);
            a.number(u"left", o.left, -kMaxUnits, kMaxUnits);
            a.number(u"top", o.top, -kMaxUnits, kMaxUnits);
            a.number(u"width", o.width, -kMaxUnits, kMaxUnits);
            a.number(u"height", o.height, -kMaxUnits, kMaxUnits);
        }

        void readLineObject(Band& band)
        {
            band.objects.emplace_back();
            ReportObject& o = band.objects.back();
            o.kind = ObjectKind::Line;
            Attrs a(*this);
            readGeometry(a, o);
            a.color(u"color", o.lineColor);
            a.number(u"thickness", o.lineWidth, 0, 1000);
            a.word(u"style", names::kLineStyles, o.lineStyle);
            a.done();
            leaf();
        }

        // o.kind is not set here, so a text object keeps ReportObject's default kind.
        void readTextObject(Band& band)
        {
            band.objects.emplace_back();
            ReportObject& o = band.objects.back();
            Attrs a(*this);
            readGeometry(a, o);
            a.color(u"fill", o.fill);
            a.word(u"h-align", names::kHAligns, o.hAlign);
            a.word(u"v-align", names::kVAligns, o.vAlign);
            a.flag(u"word-wrap", o.wordWrap);
            a.flag(u"clipped", o.clipped);
            a.flag(u"center-in-band", o.centerInBand);
            a.flag(u"expressions", o.expressions);
            a.number(u"gap-x", o.gapX, 0, 1000);
            a.number(u"gap-y", o.gapY, 0, 1000);
            a.text(u"dataset", o.dataset);
            a.text(u"field", o.field);
            a.done();
            QStringView name;
            while (nextChild(name)) {
                if (!readTextPart(name, o))
                    unknown(name);
            }
        }

        // The children a text object and a barcode share; false when `name` is none of them.
        bool readTextPart(QStringView name, ReportObject& o)
        {
            // A repeated <font> or <frame> only overwrites the attributes it names, on top of the
            // earlier one. Each <line> appends.
            if (name == u"font")
                readFont(o.font);
            else if (name == u"frame")
                readFrame(o.frame);
            else if (name == u"display-format")
                readDisplayFormat(o.displayFormat);
            else if (name == u"line")
                o.lines.append(readCodedText());
            else
                return false;
            return true;
        }

        void readDisplayFormat(DisplayFormat& format)
        {
            Attrs f(*this);
            f.word(u"kind", names::kFormatKinds, format.kind);
            f.text(u"format", format.format);
            f.done();
            leaf();
        }

        // Element text, or the `text` attribute that carries what XML could not.
        QString readCodedText()
        {
            // Attributes must be taken before readText moves past the start tag. A `text`
            // attribute wins over the element content, but that content is still consumed.
            Attrs a(*this);
            QString coded;
            const bool isCoded = a.text(u"text", coded);
            a.done();
            QString text = readText();
            return isCoded ? coded : text;
        }

        void readBarcodeObject(Band& band)
        {
            band.objects.emplace_back();
            ReportObject& o = band.objects.back();
            o.kind = ObjectKind::Barcode;
            Attrs a(*this);
            readGeometry(a, o);
            a.word(u"symbology", names::kSymbologies, o.barcode.symbology);
            a.flag(u"show-text", o.barcode.showText);
            // The range check runs first. For example rotation="45" passes 0..270, then fails the
            // multiple-of-90 test and is reported, so the old rotation stays.
            int rotation = o.barcode.rotation;
            a.integer(u"rotation", rotation, 0, 270);
            if (rotation % 90 == 0)
                o.barcode.rotation = rotation;
            else
                problem(QStringLiteral("valor no válido en «rotation»: «%1»").arg(rotation));
            a.color(u"color", o.barcode.color);
            a.color(u"fill", o.fill);
            a.flag(u"expressions", o.expressions);
            a.text(u"dataset", o.dataset);
            a.text(u"field", o.field);
            a.done();
            QStringView name;
            while (nextChild(name)) {
                if (!readTextPart(name, o))
                    unknown(name);
            }
        }

        void readRichTextObject(Band& band)
        {
            band.objects.emplace_back();
            ReportObject& o = band.objects.back();
            o.kind = ObjectKind::RichText;
            Attrs a(*this);
            readGeometry(a, o);
            a.color(u"fill", o.fill);
            a.flag(u"expressions", o.expressions);
            a.number(u"gap-x", o.gapX, 0, 1000);
            a.number(u"gap-y", o.gapY, 0, 1000);
            a.done();
            // A repeated <source> replaces the rich text read before it.
            QStringView name;
            while (nextChild(name)) {
                if (name == u"frame")
                    readFrame(o.frame);
                else if (name == u"source")
                    o.richText = readCodedText();
                else
                    unknown(name);
            }
        }

        void readCrossTabObject(Band& band)
        {
            band.objects.emplace_back();
            ReportObject& o = band.objects.back();
            o.kind = ObjectKind::CrossTab;
            CrossTab& x = o.crossTab;
            Attrs a(*this);
            readGeometry(a, o);
            a.text(u"dataset", x.dataset);
            a.flag(u"total-column", x.totalColumn);
            a.flag(u"total-row", x.totalRow);
            a.number(u"row-height", x.rowHeight, 1, kMaxUnits);
            a.number(u"cell-width", x.cellWidth, 1, kMaxUnits);
            a.done();
            QStringView name;
            while (nextChild(name)) {
                // Row and column keys share one reading; the ternary picks the list, and keys keep
                // document order.
                if (name == u"row-key" || name == u"column-key") {
                    Attrs k(*this);
                    QString expression;
                    k.text(u"expression", expression);
                    k.done();
                    leaf();
                    (name == u"row-key" ? x.rowKeys : x.columnKeys).append(expression);
                } else if (name == u"value") {
                    readCrossValue(x);
                } else if (name == u"column-width") {
                    Attrs w(*this);
                    // Defaults to cellWidth as read from this element's attributes above. A
                    // missing or bad "units" therefore gives the cell width. Unlike cell-width,
                    // zero is allowed here.
                    double width = x.cellWidth;
                    w.number(u"units", width, 0, kMaxUnits);
                    w.done();
                    leaf();
                    x.columnWidths.push_back(width);
                } else if (name == u"header-style") {
                    readCellStyle(x.header);
                } else if (name == u"cell-style") {
                    readCellStyle(x.cell);
                } else if (name == u"total-style") {
                    readCellStyle(x.total);
                } else if (name == u"grid") {
                    readFrame(x.grid);
                } else {
                    unknown(name);
                }
            }
        }

        void readCrossValue(CrossTab& x)
        {
            // The reference stays usable because nothing else appends to x.values while this value
            // is read.
            CrossValue& v = x.values.emplace_back();
            Attrs a(*this);
            a.text(u"expression", v.expression);
            a.word(u"function", names::kCrossFunctions, v.function);
            a.done();
            QStringView name;
            while (nextChild(name)) {
                if (name == u"display-format")
                    readDisplayFormat(v.format);
                else
                    unknown(name);
            }
        }

        void readCellStyle(CellStyle& style)
        {
            Attrs a(*this);
            a.color(u"fill", style.fill);
            a.word(u"h-align", names::kHAligns, style.hAlign);
            a.done();
            QStringView name;
            while (nextChild(name)) {
                if (name == u"font")
                    readFont(style.font);
                else
                    unknown(name);
            }
        }

        void readFont(Font& f)
        {
            Attrs a(*this);
            a.text(u"family", f.family);
            // Pixel height from 1 to 1000; other values leave the font's size as it was.
            a.integer(u"size-px", f.pixelHeight, 1, 1000);
            a.flag(u"bold", f.bold);
            a.flag(u"italic", f.italic);
            a.flag(u"underline", f.underline);
            a.flag(u"strike-out", f.strikeOut);
            a.color(u"color", f.color);
            a.word(u"charset", names::kCharsets, f.charset);
            a.done();
            leaf();
        }

        void readFrame(Frame& f)
        {
            Attrs a(*this);
            a.flag(u"left", f.left);
            a.flag(u"top", f.top);
            a.flag(u"right", f.right);
            a.flag(u"bottom", f.bottom);
            a.number(u"thickness", f.width, 0, 1000);
            a.color(u"color", f.color);
            a.word(u"style", names::kLineStyles, f.style);
            a.done();
            leaf();
        }

        QXmlStreamReader m_xml;
        ReportDefinition& m_def;
        QStringList m_problems;
        // Count of problems past kMaxProblems, shown only by finish().
        int m_dropped = 0;
        int m_depth = 0;
        int m_elements = 0;
        // Set by fatal. From then on advance() refuses every token.
        bool m_stopped = false;
    };

} // namespace

QStringList readTemplate(const QByteArray& bytes, ReportDefinition& definition)
{
    // Checked before any parsing, so an oversized template adds nothing to `definition`. The
    // message gives the limit in MB, here 16.
    if (bytes.size() > kMaxTemplateBytes)
        return {
            QStringLiteral("la plantilla pasa de %1 MB y no se lee").arg(kMaxTemplateBytes / (1024 * 1024))
        };
    return Reader(bytes, definition).read();
}

QStringList readTemplate(QIODevice& device, ReportDefinition& definition)
{
    // One byte over the limit is read, so that a larger source reaches the size check above
    // instead of being silently cut. A device read error gives an empty array, which is then read
    // as an empty template.
    return readTemplate(device.read(kMaxTemplateBytes + 1), definition);
}

} // namespace quelvar::report
