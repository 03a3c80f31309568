// The cells' display texts, made without QString for speed, against the dataset's own.
#include "ansi.h"
#include "cell_text.h"
#include "grid_fixture.h"

#include <gtest/gtest.h>

namespace quelvar::testing {
namespace {

    TEST(CellTexts, AreTheDatasetsDisplayTextsInWindows1252)
    {
        // Three rows reach the edges: accented text, the euro sign and curly quotes, nulls beside
        // empty texts, the 32-bit integer limits, and amounts from -999999999999.99 to
        // 999999999999.99, including some under one unit.
        const auto data = salesRows({
            "1, 'Almacén', 'F', 'FV', '1', '9', 'José', 70000, '2011-05-02', 3, 1234567.50, -12.34, 0, "
            "0.50, 234567.89, -0.01, 999.99, 1000, 100, 999999999999.99, -999999999999.99",
            "2147483647, null, '', null, null, null, null, -2147483648, null, -2147483648, null, 0.99, "
            "-0.99, -1, 1, 10, 100, -1000, 10000, -100000, 0.01",
            "-3, '€ ‘x’', 'F', 'FV', '1', '9', 'x', 0, '1900-01-01', -2, 0.07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
        });
        // The same rows are checked under six locales, since display texts follow each locale's
        // separators and formats.
        const char* const locales[] = { "es_CO", "en_US", "de_DE", "fr_FR", "de_CH", "C" };
        for (const char* name : locales) {
            const QLocale locale { QString::fromLatin1(name) };
            grid::CellTexts cells(*data, locale);
            std::string text;
            for (qsizetype row = 0; row < data->rowCount(); ++row) {
                for (int field = 0; field < data->fieldCount(); ++field) {
                    cells.text(row, field, text);
                    // `text` is reused across cells, so each call must replace its contents, and
                    // the resulting bytes must equal the dataset's own display text after
                    // `toAnsi`.
                    EXPECT_EQ(QByteArray::fromStdString(text), toAnsi(data->displayText(row, field, locale)))
                        << name << " row " << row << " field " << data->field(field).name.toStdString();
                }
            }
        }
    }

} // namespace
} // namespace quelvar::testing
