/*
 * Writes the report as RTF, with each page a page of the document, its texts as text boxes and its
 * lines and fills as drawing shapes placed from the paper's corner. write streams each page's RTF
 * into a PendingBody while Tables collects the fonts and colours as items name them. Only after
 * the last page does it write the header with those tables, the info group and the first page's
 * paper, then the buffered body and the closing brace. One helper here builds each kind of shape
 * from a PageItem, and rtfText escapes every piece of report text put in the file.
 */
#include "rtf_format.h"

#include "ansi.h"
#include "layout_export.h"
#include "target_file.h"

#include <QDateTime>
#include <map>

namespace quelvar::report {

namespace {

    // Shape measures are in English metric units: 635 to a twip, 9525 to a report unit.
    constexpr int kEmuPerUnit = 9525;

    // Rounds half away from zero: 2.5 units times 9525 is 23812.5, written as 23813.
    QByteArray number(double value) { return QByteArray::number(qint64(std::lround(value))); }
    QByteArray twips(double units) { return QByteArray::number(unitsToTwips(units)); }
    QByteArray emu(double units) { return number(units * kEmuPerUnit); }
    // Shapes name colours as 0xBBGGRR.
    QByteArray shapeColour(QRgb rgb)
    {
        // Pure red as QRgb gives 255, and pure blue gives 255 shifted by 16, that is 16711680.
        return QByteArray::number(qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16);
    }

    QByteArray property(const char* name, const QByteArray& value)
    {
        // The value goes in unescaped, and every caller here passes a number or a fixed digit.
        return QByteArray("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}";
    }

    // A shape placed from the paper's corner, over the text or, for fills, under it.
    QByteArray shapeStart(const QRectF& area, int z, bool underText, int shapeType)
    {
        // \shpbxpage and \shpbypage measure the position from the page, \shpwr3 asks for no text
        // wrapping around the shape, and \shpfblwtxt chooses below or above the text. The shape id
        // is 1025 plus z, and z restarts on each page, so ids repeat across pages.
        return "{\\shp{\\*\\shpinst\\shpleft" + twips(area.left()) + "\\shptop" + twips(area.top())
            + "\\shpright" + twips(area.right()) + "\\shpbottom" + twips(area.bottom())
            + "\\shpfhdr0\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt" + (underText ? "1" : "0")
            + "\\shpz" + QByteArray::number(z) + "\\shplid" + QByteArray::number(1025 + z)
            + property("shapeType", QByteArray::number(shapeType));
    }

    QByteArray alignment(HAlign align)
    {
        switch (align) {
        case HAlign::Center:
            return "\\qc";
        case HAlign::Right:
            return "\\qr";
        case HAlign::Justify:
            return "\\qj";
        case HAlign::Left:
            break;
        }
        // Left, and any value not listed above, gives \ql.
        return "\\ql";
    }

    QByteArray dashing(LineStyle style)
    {
        switch (style) {
        case LineStyle::Dash:
            return "1";
        case LineStyle::Dot:
            return "2";
        case LineStyle::DashDot:
            return "3";
        case LineStyle::Solid:
            break;
        }
        // Solid, and any value not listed above, gives 0.
        return "0";
    }

    QByteArray fontCharset(CharacterSet charset)
    {
        // The suite's texts are in the ANSI code page, which the system's default is as well.
        switch (charset) {
        case CharacterSet::Symbol:
            return "2";
        case CharacterSet::Oem:
            // 255 is the RTF charset number for the OEM code page, and 2 is for symbol fonts.
            return "255";
        case CharacterSet::Ansi:
        case CharacterSet::Default:
            break;
        }
        // Ansi and Default both give charset 0.
        return "0";
    }

    // The paper of a page, its margins, and which way up it is printed: for the document, or for
    // the section that the page starts.
    QByteArray paperOf(const PreparedPage& page, bool section)
    {
        const QMarginsF margins = pageMargins(page);
        // A square page counts as portrait.
        const bool landscape = page.size.width() > page.size.height();
        // Without section, the result sets the paper of the whole document. With section, the same
        // measures become section words, which write places after each \sectd.
        if (!section) {
            return "\\paperw" + twips(page.size.width()) + "\\paperh" + twips(page.size.height()) + "\\margl"
                + twips(margins.left()) + "\\margr" + twips(margins.right()) + "\\margt"
                + twips(margins.top()) + "\\margb" + twips(margins.bottom())
                + (landscape ? "\\landscape" : "");
        }
        return "\\pgwsxn" + twips(page.size.width()) + "\\pghsxn" + twips(page.size.height()) + "\\marglsxn"
            + twips(margins.left()) + "\\margrsxn" + twips(margins.right()) + "\\margtsxn"
            + twips(margins.top()) + "\\margbsxn" + twips(margins.bottom())
            + (landscape ? "\\lndscpsxn" : "");
    }

    // Gives each distinct font (family and charset) and each distinct colour an index, in the
    // order they are first asked for, and builds the matching table text. header must be read only
    // after the last page, or the body could name entries the tables lack.
    class Tables {
    public:
        int font(const Font& f)
        {
            const auto key = std::make_pair(f.family, f.charset);
            auto found = m_fonts.find(key);
            if (found == m_fonts.end()) {
                // Font indices start at 0, so with \deff0 in the header the first font used
                // becomes the document's default font.
                const int index = int(m_fonts.size());
                m_fontTable += "{\\f" + QByteArray::number(index) + "\\fnil\\fcharset"
                    + fontCharset(f.charset) + ' ' + rtfText(QString(f.family).remove(u';')) + ";}";
                found = m_fonts.emplace(key, index).first;
            }
            return found->second;
        }

        int colour(QRgb rgb)
        {
            auto found = m_colours.find(rgb);
            if (found == m_colours.end()) {
                m_colourTable += "\\red" + QByteArray::number(qRed(rgb)) + "\\green"
                    + QByteArray::number(qGreen(rgb)) + "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
                // Colour indices start at 1 because header writes an empty first entry, the
                // automatic colour; the first two distinct colours get 1 and 2.
                found = m_colours.emplace(rgb, int(m_colours.size()) + 1).first;
            }
            return found->second;
        }

        QByteArray header() const
        {
            return "{\\fonttbl" + m_fontTable + "}\r\n{\\colortbl;" + m_colourTable + "}\r\n";
        }

    private:
        std::map<std::pair<QString, CharacterSet>, int> m_fonts;
        std::map<QRgb, int> m_colours;
        QByteArray m_fontTable;
        QByteArray m_colourTable;
    };

    // LibreOffice does not align the text of a text box vertically, so a text centred or at the
    // bottom gets a box that begins where its first line does.
    QByteArray textBox(const PageItem& text, QRectF box, int z, Tables& tables, TextBoxes& boxes)
    {
        // Top alignment keeps the box. Otherwise the top moves down by the spare height, or by
        // half of it when centred: room 100 and text 40 give spare 60, moving the top 30 for
        // centred text and 60 for bottom. Text as tall as the room or taller leaves the box
        // unchanged.
        if (text.vAlign != VAlign::Top) {
            const double room = box.height() - 2 * text.gapY;
            // The text is measured at the box width less both horizontal gaps, the width it wraps
            // in.
            const double spare = room - boxes.textHeight(text, box.width() - 2 * text.gapX);
            if (spare > 0)
                box.setTop(box.top() + (text.vAlign == VAlign::Center ? spare / 2 : spare));
        }
        const Font& f = text.font;
        // Shape type 202 is a text box, here with no fill and no outline, and with inner margins
        // equal to the item's gaps. WrapText 2 turns off wrapping, and unclipped text lets the box
        // grow to fit. \fs counts half points, so 12 pt becomes \fs24.
        QByteArray out = shapeStart(box, z, false, 202) + property("fFilled", "0") + property("fLine", "0")
            + property("dxTextLeft", emu(text.gapX)) + property("dxTextRight", emu(text.gapX))
            + property("dyTextTop", emu(text.gapY)) + property("dyTextBottom", emu(text.gapY))
            + property("WrapText", text.wordWrap ? "0" : "2")
            + property("fFitShapeToText", text.clipped ? "0" : "1") + "{\\shptxt \\pard\\plain"
            + alignment(text.hAlign) + "\\f" + QByteArray::number(tables.font(f)) + "\\fs"
            + number(unitsToPoints(f.pixelHeight) * 2) + (f.bold ? "\\b" : "") + (f.italic ? "\\i" : "")
            + (f.underline ? "\\ul" : "") + (f.strikeOut ? "\\strike" : "") + "\\cf"
            + QByteArray::number(tables.colour(text.color)) + ' ';
        // The three closing braces end \shptxt, \shpinst and \shp in turn.
        return out + rtfText(text.text) + "\\par}}}\r\n";
    }

    QByteArray line(const PageItem& line, int z)
    {
        // A line shape runs from the top-left corner of its area to the bottom-right one unless
        // flipped.
        QPointF from = line.box.topLeft(), to = line.box.bottomRight();
        // Putting the upper end in from makes from the top of the area, so only a horizontal flip
        // is left to give the direction.
        if (from.y() > to.y())
            std::swap(from, to);
        const QRectF area = QRectF(from, to).normalized();
        // Shape type 20 is a straight line. fFlipH is set when the lower end lies left of the
        // upper one, as from (50,10) to (20,40), so that it runs top-right to bottom-left.
        return shapeStart(area, z, false, 20) + (to.x() < from.x() ? property("fFlipH", "1") : QByteArray())
            + property("lineColor", shapeColour(line.color)) + property("lineWidth", emu(line.lineWidth))
            + property("lineDashing", dashing(line.lineStyle)) + property("fFilled", "0") + "}}\r\n";
    }

    QByteArray fill(const PageItem& fill, int z)
    {
        // Shape type 1 is a rectangle, put under the text so that texts stay visible over it, with
        // a fill colour and no outline.
        return shapeStart(fill.box.normalized(), z, true, 1) + property("fFilled", "1")
            + property("fillColor", shapeColour(fill.color)) + property("fLine", "0") + "}}\r\n";
    }

} // namespace

QByteArray rtfText(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Works on UTF-16 code units, so a character outside the BMP comes out as two escapes.
        const char16_t c = text[i].unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\n' || c == u'\r') {
            out += "\\line ";
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20) {
            // Control characters below space, other than the ones handled above, are dropped.
            continue;
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // Readers without Unicode skip the escape and read the byte after it.
            out += "\\u" + QByteArray::number(qint16(c));
            const auto byte = static_cast<unsigned char>(toAnsi(QString(QChar(c))).at(0));
            if (byte < 0x80 || QChar::isSurrogate(c)) {
                out += '?';
            } else {
                const char code[] = { '\\', '\'', hex[byte >> 4], hex[byte & 0xF] };
                out.append(code, sizeof code);
            }
        }
    }
    return out;
}

// The author option is read back through kAuthorOption when the head is written.
std::vector<ExportOption> RtfFormat::options() const { return { omitPageBandsOption(), authorOption() }; }

bool RtfFormat::write(const ExportJob& job) const
{
    // Every return before commit leaves the export uncommitted.
    TargetFile target(job.fileName);
    // The font and colour tables come first in the file but are known only after the last page.
    PendingBody body(target);
    Tables tables;
    TextBoxes boxes;
    QByteArray firstPaper;
    QSizeF lastSize;
    for (std::size_t i = 0; i < job.pages.size(); ++i) {
        // A false step ends the export at once and returns false.
        if (!job.step(i))
            return false;
        const PreparedPage page = job.report->page(job.pages[i]);
        // A page of another paper size starts a section; one of the same size, a paragraph that
        // begins on a new page. The shapes anchored in that paragraph are placed on its page.
        QByteArray out;
        // The first page's paper goes into the head rather than the body, as both the document
        // default and the first section's setting.
        if (i == 0)
            firstPaper = paperOf(page, false) + "\\sectd" + paperOf(page, true);
        else if (page.size != lastSize)
            out += "\\sect\\sectd" + paperOf(page, true) + "\r\n";
        // \pagebb starts a new page when the paper is unchanged, since after \sect the new section
        // already begins one. \fs2 keeps the anchor paragraph one point high.
        out += QByteArray("\\pard\\plain") + (i > 0 && page.size == lastSize ? "\\pagebb" : "") + "\\fs2\r\n";
        lastSize = page.size;
        // z counts only the items written on this page, giving their stacking order and shape ids.
        int z = 0;
        for (const PageItem& item : page.items) {
            // Items refused by writesItem take no z.
            if (!writesItem(job, item))
                continue;
            switch (item.kind) {
            case PageItem::Kind::Text:
                out += textBox(item, boxes.box(item), z++, tables, boxes);
                break;
            case PageItem::Kind::Line:
                out += line(item, z++);
                break;
            case PageItem::Kind::Fill:
                out += fill(item, z++);
                break;
            }
        }
        // Each page closes its anchor paragraph with \par.
        body.write(out + "\\par\r\n");
    }

    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n" + tables.header()
        + "{\\info{\\title " + rtfText(job.title) + "}{\\author " + rtfText(job.text(kAuthorOption))
        + "}{\\creatim\\yr" + QByteArray::number(now.date().year()) + "\\mo"
        + QByteArray::number(now.date().month()) + "\\dy" + QByteArray::number(now.date().day()) + "\\hr"
        + QByteArray::number(now.time().hour()) + "\\min" + QByteArray::number(now.time().minute())
        + "}}\r\n\\viewkind1" + firstPaper + "\r\n";
    QIODevice& out = target.device();
    // The order is the head, then the buffered body, then the brace closing \rtf1, and only then
    // commit.
    writeAll(target, out, head);
    body.copyTo(out);
    writeAll(target, out, "}\r\n");
    target.commit();
    return true;
}

} // namespace quelvar::report
