// Text and CSV: one line per row, CR LF between lines and none after the last.
#include "writers.h"

namespace quelvar::grid {

namespace {

    // Quoting writes each stretch up to and including a double quote, then one more quote. For
    // example, say "hi" becomes "say ""hi""". Unquoted text goes out as is, separators and line
    // breaks included.
    void cell(OutputFile& out, std::string_view text, bool quoted)
    {
        if (!quoted) {
            out.write(text);
            return;
        }
        out.put('"');
        for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
            out.write(text.substr(0, quote + 1));
            out.put('"');
            text.remove_prefix(quote + 1);
        }
        out.write(text);
        out.put('"');
    }

} // namespace

void writeSeparated(OutputFile& out, Export& e, char separator, bool quoted)
{
    for (std::size_t c = 0; c < e.columns.size(); ++c) {
        if (c > 0)
            out.put(separator);
        cell(out, e.columns[c].title, quoted);
    }
    std::string text;
    // CR LF comes before each row rather than after, so the last line has none. With no rows, the
    // output is the title line alone.
    for (qsizetype row = 0; row < e.rows; ++row) {
        out.write("\r\n");
        for (std::size_t c = 0; c < e.columns.size(); ++c) {
            if (c > 0)
                out.put(separator);
            e.cells.text(row, e.columns[c].field, text);
            cell(out, text, quoted);
        }
    }
}

} // namespace quelvar::grid
