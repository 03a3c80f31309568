// An HTML 3.2 page holding the grid as one table; every cell carries its width, alignment,
// background and font, as the grid draws it.
#include "ansi.h"
#include "writers.h"

namespace quelvar::grid {

namespace {

    // Streams the bytes one by one, replacing the four characters that matter in markup and quoted
    // attributes. Every other byte, Windows-1252 letters above 0x7F included, goes out unchanged,
    // which agrees with the charset the page declares.
    void escaped(OutputFile& out, std::string_view text)
    {
        for (char c : text) {
            switch (c) {
            case '&':
                out.write("&amp;");
                break;
            case '<':
                out.write("&lt;");
                break;
            case '>':
                out.write("&gt;");
                break;
            case '"':
                out.write("&quot;");
                break;
            default:
                out.put(c);
            }
        }
    }

    // Converts with toAnsi first and returns the escaped bytes as a string. This is for the page
    // title and font faces, which are built into tag strings rather than streamed.
    std::string escaped(const QString& text)
    {
        std::string out;
        for (char c : toAnsi(text)) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else if (c == '"')
                out += "&quot;";
            else
                out += c;
        }
        return out;
    }

    // HTML 3.2 knows seven font sizes; 1 is about 8 points, 3 the browser's 12.
    int htmlSize(int points)
    {
        // Upper point limits for sizes 1 to 6. 8 points gives 1; 9 passes 8 and gives 2; 13 passes
        // 8, 10 and 12 and gives 4; anything above 24 falls through to 7; zero or less gives 1.
        const int limits[] = { 8, 10, 12, 14, 18, 24 };
        int size = 1;
        for (int limit : limits) {
            if (points <= limit)
                return size;
            ++size;
        }
        return 7;
    }

    // What opens a cell up to its text, and what closes it.
    std::pair<std::string, std::string> cellTags(
        int width, Alignment alignment, quint32 background, const Font& font)
    {
        // For width 64, right alignment, background 0xFFFFFF and an 8-point black "Arial" font:
        // <TD WIDTH=64 ALIGN=RIGHT BGCOLOR="#FFFFFF"><FONT FACE="Arial" SIZE=1 COLOR="#000000">.
        const std::string open = "<TD WIDTH=" + std::to_string(width)
            + (alignment == Alignment::Right ? " ALIGN=RIGHT" : " ALIGN=LEFT") + " BGCOLOR=\""
            + htmlColour(background) + "\"><FONT FACE=\"" + escaped(font.family) + "\" SIZE="
            + std::to_string(htmlSize(font.points)) + " COLOR=\"" + htmlColour(font.colour) + "\">";
        return { open, "</FONT></TD>\r\n" };
    }

} // namespace

std::string htmlColour(quint32 rgb)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "#";
    // Six hex digits from the top nibble down, so bits above 24 are dropped. 0x1A2B3C gives
    // "#1A2B3C".
    for (int shift = 20; shift >= 0; shift -= 4)
        out += hex[(rgb >> shift) & 0xF];
    return out;
}

void writeHtml(OutputFile& out, Export& e)
{
    const Look& look = e.grid.look();
    out.write("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n"
              "<HTML>\r\n<HEAD>\r\n"
              "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n"
              "<TITLE>");
    out.write(escaped(e.grid.name()));
    out.write("</TITLE>\r\n</HEAD>\r\n<BODY>\r\n<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=2>\r\n<TR>\r\n");
    // The data cells' tags are built once per column while the title row is written. Each row then
    // reuses them in column order.
    std::vector<std::pair<std::string, std::string>> cells;
    for (const BoundColumn& c : e.columns) {
        // Titles are always left-aligned and use the title look, whatever the column's own
        // alignment.
        const auto [open, close] = cellTags(c.width, Alignment::Left, look.titleBackground, look.titleFont);
        out.write(open);
        escaped(out, c.title);
        out.write(close);
        cells.push_back(cellTags(c.width, c.alignment, look.cellBackground, look.cellFont));
    }
    out.write("</TR>\r\n");
    std::string text;
    // With no rows selected, the table holds only the title row.
    for (qsizetype row = 0; row < e.rows; ++row) {
        out.write("<TR>\r\n");
        for (std::size_t c = 0; c < e.columns.size(); ++c) {
            // One buffer serves every cell. It receives the text of this row and field before
            // being escaped.
            e.cells.text(row, e.columns[c].field, text);
            out.write(cells[c].first);
            escaped(out, text);
            out.write(cells[c].second);
        }
        out.write("</TR>\r\n");
    }
    out.write("</TABLE>\r\n</BODY>\r\n</HTML>\r\n");
}

} // namespace quelvar::grid
