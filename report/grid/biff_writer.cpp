// An Excel 2.1 worksheet: a bare stream of BIFF2 records, one per cell, which spreadsheet programs
// open without the compound document that later versions need.
#include "ansi.h"
#include "writers.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace quelvar::grid {

namespace {

    enum Record : quint16 {
        Dimensions = 0x0000,
        Blank = 0x0001,
        Integer = 0x0002,
        Number = 0x0003,
        Label = 0x0004,
        Bof = 0x0009,
        Eof = 0x000A,
        Format = 0x001E,
        ColWidth = 0x0024,
        FontRecord = 0x0031,
        CodePage = 0x0042,
        CellFormat = 0x0043,
    };

    // The second cell format (XF) and number format: two decimals with grouping, as the grid
    // shows amounts. Readers take a cell's attributes only from a file that has cell formats.
    constexpr quint8 kAmountFormat = 1;
    // Texts of a LABEL record carry a one-byte length.
    constexpr std::size_t kMaxLabel = 255;

    class Records {
    public:
        explicit Records(OutputFile& out)
            : m_out(out)
        {
        }

        void begin(Record id, std::size_t size)
        {
            m_used = 0;
            u16(id);
            u16(quint16(size));
        }
        void u8(quint8 v) { m_bytes[m_used++] = char(v); }
        void u16(quint16 v)
        {
            u8(quint8(v));
            u8(quint8(v >> 8));
        }
        void f64(double v)
        {
            const auto bits = std::bit_cast<std::uint64_t>(v);
            for (int i = 0; i < 8; ++i)
                u8(quint8(bits >> (8 * i)));
        }
        void bytes(std::string_view text)
        {
            std::copy(text.begin(), text.end(), m_bytes + m_used);
            m_used += text.size();
        }
        void end() { m_out.write({ m_bytes, m_used }); }

        // Row, column and the three attribute bytes: the cell format, the number format and font
        // 0, no alignment or borders of its own.
        void cell(Record id, std::size_t size, quint16 row, quint16 column, quint8 format = 0)
        {
            begin(id, 7 + size);
            u16(row);
            u16(column);
            u8(format);
            u8(format);
            u8(0);
        }
        void label(quint16 row, quint16 column, std::string_view text)
        {
            text = text.substr(0, kMaxLabel);
            cell(Label, 1 + text.size(), row, column);
            u8(quint8(text.size()));
            bytes(text);
            end();
        }
        void format(std::string_view code)
        {
            begin(Format, 1 + code.size());
            u8(quint8(code.size()));
            bytes(code);
            end();
        }

    private:
        OutputFile& m_out;
        char m_bytes[4 + 7 + 1 + kMaxLabel];
        std::size_t m_used = 0;
    };

    double powerOfTen(int exponent)
    {
        double p = 1;
        while (exponent-- > 0)
            p *= 10;
        return p;
    }

} // namespace

void writeBiff(OutputFile& out, Export& e)
{
    Records r(out);
    r.begin(Bof, 4);
    r.u16(0x0002);
    r.u16(0x0010); // a worksheet
    r.end();
    r.begin(CodePage, 2);
    r.u16(0x8001); // Windows-1252 in BIFF2 numbering
    r.end();
    const std::string font = toAnsi(e.grid.look().cellFont.family).left(255).toStdString();
    r.begin(FontRecord, 4 + 1 + font.size());
    r.u16(quint16(e.grid.look().cellFont.points * 20));
    r.u16(0);
    r.u8(quint8(font.size()));
    r.bytes(font);
    r.end();
    r.format("General");
    r.format("#,##0.00");
    for (quint8 format : { 0, int(kAmountFormat) }) {
        r.begin(CellFormat, 4);
        r.u8(0); // the font
        r.u8(0);
        r.u8(0x40 | format); // locked, as every cell of a new worksheet
        r.u8(0);
        r.end();
    }
    const auto columns = quint16(e.columns.size());
    for (quint16 c = 0; c < columns; ++c) {
        // In 1/256 of the width of a digit of the sheet's font.
        r.begin(ColWidth, 4);
        r.u8(quint8(c));
        r.u8(quint8(c));
        r.u16(quint16(std::min(255, e.columns[c].width / 6 + 1) * 256));
        r.end();
    }
    r.begin(Dimensions, 8);
    r.u16(0);
    r.u16(quint16(e.rows + 1));
    r.u16(0);
    r.u16(columns);
    r.end();

    for (quint16 c = 0; c < columns; ++c)
        r.label(0, c, e.columns[c].title);

    const Dataset& data = e.grid.dataset();
    std::string text;
    for (qsizetype row = 0; row < e.rows; ++row) {
        const auto line = quint16(row + 1);
        for (quint16 c = 0; c < columns; ++c) {
            const BoundColumn& column = e.columns[c];
            const quint8 format = column.def.amountFormat ? kAmountFormat : 0;
            if (data.isNull(row, column.field)) {
                r.cell(Blank, 0, line, c, format);
                r.end();
                continue;
            }
            switch (column.def.type) {
            case FieldType::Integer: {
                const qint32 value = data.integer(row, column.field);
                // An INTEGER record holds 0 to 65535 only; any other whole number is exact as a double.
                if (value >= 0 && value <= 0xFFFF) {
                    r.cell(Integer, 2, line, c, format);
                    r.u16(quint16(value));
                } else {
                    r.cell(Number, 8, line, c, format);
                    r.f64(double(value));
                }
                r.end();
                break;
            }
            case FieldType::Decimal:
                r.cell(Number, 8, line, c, format);
                r.f64(double(data.decimal(row, column.field)) / powerOfTen(column.def.scale));
                r.end();
                break;
            case FieldType::Date:
            case FieldType::Text:
                e.cells.text(row, column.field, text);
                r.label(line, c, text);
                break;
            }
        }
    }
    r.begin(Eof, 0);
    r.end();
}

} // namespace quelvar::grid
