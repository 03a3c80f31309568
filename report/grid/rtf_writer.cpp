// An RTF document holding the grid as one table, the title row repeated on every page.
#include "ansi.h"
#include "writers.h"

#include <algorithm>

namespace quelvar::grid {

namespace {

    // One pixel of the grid is 15 twips on a screen of 96 dots per inch.
    constexpr int kTwipsPerPixel = 15;
    constexpr int kMargin = 360; // a quarter of an inch

    void escaped(OutputFile& out, std::string_view text)
    {
        static const char hex[] = "0123456789abcdef";
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\\' || c == '{' || c == '}') {
                out.put('\\');
                out.put(c);
            } else if (c == '\t') {
                out.write("\\tab ");
            } else if (c == '\n') {
                out.write("\\line ");
            } else if (byte >= 0x80 || byte < 0x20) {
                const char code[] = { '\\', '\'', hex[byte >> 4], hex[byte & 0xF] };
                out.write({ code, sizeof code });
            } else {
                out.put(c);
            }
        }
    }

    std::string colour(quint32 rgb)
    {
        return "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF)
            + "\\blue" + std::to_string(rgb & 0xFF) + ';';
    }

    // The row's cells with their borders, background and right edges.
    std::string rowDefinition(const std::vector<BoundColumn>& columns, int background, bool header)
    {
        std::string out = "\\trowd\\trgaph28\\trleft0";
        if (header)
            out += "\\trhdr";
        int right = 0;
        for (const BoundColumn& c : columns) {
            right += c.width * kTwipsPerPixel;
            out += "\r\n\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                   "\\clbrdrr\\brdrs\\brdrw10\\clcbpat"
                + std::to_string(background) + "\\cellx" + std::to_string(right);
        }
        return out + "\r\n";
    }

    std::string cellStart(Alignment alignment, int font, const Font& look, int colour)
    {
        return std::string("\\pard\\intbl") + (alignment == Alignment::Right ? "\\qr" : "\\ql") + "\\plain\\f"
            + std::to_string(font) + "\\fs" + std::to_string(look.points * 2) + "\\cf"
            + std::to_string(colour) + ' ';
    }

} // namespace

void writeRtf(OutputFile& out, Export& e)
{
    const Look& look = e.grid.look();
    // Colours 1 to 4: title text, title background, cell text, cell background.
    enum { TitleText = 1, TitleBack, CellText, CellBack };
    out.write("{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl{\\f0\\fswiss\\fcharset0 ");
    escaped(out, toAnsi(look.titleFont.family).toStdString());
    out.write(";}{\\f1\\fswiss\\fcharset0 ");
    escaped(out, toAnsi(look.cellFont.family).toStdString());
    out.write(";}}\r\n{\\colortbl;");
    out.write(colour(look.titleFont.colour) + colour(look.titleBackground) + colour(look.cellFont.colour)
        + colour(look.cellBackground));
    // A landscape A4 page, widened up to the largest paper that word processors accept so that
    // the whole grid shows; readers that keep the cells' widths would cut it off otherwise.
    int tableWidth = 0;
    for (const BoundColumn& c : e.columns)
        tableWidth += c.width * kTwipsPerPixel;
    const int paperWidth = std::clamp(tableWidth + 2 * kMargin, 16838, 31680);
    out.write("}\r\n\\paperw" + std::to_string(paperWidth) + "\\paperh11906\\landscape\\margl"
        + std::to_string(kMargin) + "\\margr" + std::to_string(kMargin) + "\\margt567\\margb567\r\n");

    out.write(rowDefinition(e.columns, TitleBack, true));
    const std::string titleStart = cellStart(Alignment::Left, 0, look.titleFont, TitleText);
    for (const BoundColumn& c : e.columns) {
        out.write(titleStart);
        escaped(out, c.title);
        out.write("\\cell\r\n");
    }
    out.write("\\row\r\n");

    const std::string definition = rowDefinition(e.columns, CellBack, false);
    std::vector<std::string> starts;
    for (const BoundColumn& c : e.columns)
        starts.push_back(cellStart(c.alignment, 1, look.cellFont, CellText));
    std::string text;
    for (qsizetype row = 0; row < e.rows; ++row) {
        out.write(definition);
        for (std::size_t c = 0; c < e.columns.size(); ++c) {
            e.cells.text(row, e.columns[c].field, text);
            out.write(starts[c]);
            escaped(out, text);
            out.write("\\cell\r\n");
        }
        out.write("\\row\r\n");
    }
    out.write("\\pard\\par\r\n}");
}

} // namespace quelvar::grid
