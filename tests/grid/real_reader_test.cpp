// The HTML, RTF and Excel files as LibreOffice reads them: the values come back, the accents too,
// and the Excel amounts are numbers.
#include "ansi.h"
#include "grid_fixture.h"
#include "sample.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace quelvar::testing {
namespace {

    // Each test writes the sample in its kinds and has LibreOffice read them all at once.
    class RealReader : public ::testing::Test {
    protected:
        // Looks for "soffice" first, then "libreoffice", and skips the test when neither is on the
        // path.
        void SetUp() override
        {
            m_office = QStandardPaths::findExecutable("soffice");
            if (m_office.isEmpty())
                m_office = QStandardPaths::findExecutable("libreoffice");
            if (m_office.isEmpty())
                GTEST_SKIP() << "LibreOffice is not installed";
        }

        // Saves the sample once for each (kind, name) pair, then makes a single LibreOffice run
        // convert them all with `filter` into the "leido" folder.
        void readBack(const QString& filter, const std::vector<std::pair<grid::FileKind, QString>>& files)
        {
            // The saves run under Spanish (Colombia), the same default that `shownCells` uses, so
            // the expected texts match; the previous default comes back when this returns.
            DefaultLocale spanish(QLocale(QLocale::Spanish, QLocale::Colombia));
            const auto data = salesRows(sampleRows());
            QStringList names;
            for (const auto& [kind, name] : files) {
                grid::save(salesGrid(*data), kind, m_dir.filePath(name));
                names << name;
            }
            QProcess office;
            office.setWorkingDirectory(m_dir.path());
            // The profile lives under `m_dir`, so the run neither reads nor changes the user's own
            // LibreOffice settings.
            const QStringList arguments { "-env:UserInstallation=file://" + m_dir.filePath("perfil"),
                "--headless", "--convert-to", filter, "--outdir", m_dir.filePath("leido") };
            office.start(m_office, arguments + names);
            // Only a failed start or a run longer than 120 s fails here; the exit code is not
            // checked, so a conversion that wrote nothing shows up when `converted` reads its
            // file.
            ASSERT_TRUE(office.waitForFinished(120000)) << office.errorString().toStdString();
        }

        QString converted(const QString& name) const
        {
            QString text = QString::fromUtf8(readFile(m_dir.filePath("leido/" + name)));
            // A leading byte order mark is dropped so that the first cell compares equal.
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            return text;
        }

        QString m_office;
        QTemporaryDir m_dir;
    };

    // What each cell of the grid shows: the text file's cells, which are checked byte for byte
    // elsewhere.
    std::vector<QStringList> shownCells()
    {
        QTemporaryDir dir;
        DefaultLocale spanish(QLocale(QLocale::Spanish, QLocale::Colombia));
        const auto data = salesRows(sampleRows());
        grid::save(salesGrid(*data), grid::FileKind::Text, dir.filePath("t.txt"));
        std::vector<QStringList> rows;
        // The text export puts CR LF between rows and a tab between cells; it is decoded with
        // `fromAnsi` before splitting.
        for (const QString& line : fromAnsi(readFile(dir.filePath("t.txt"))).split("\r\n"))
            rows.push_back(line.split(u'\t'));
        return rows;
    }

    TEST_F(RealReader, HtmlAndRtfShowEveryCellInOrder)
    {
        QStringList expected;
        for (const QStringList& row : shownCells())
            expected += row;
        // Four rows of 21 fields: the header and the three sample rows.
        ASSERT_EQ(expected.size(), 4 * 21);
        // Writer reads both documents and writes each cell's paragraph as a line.
        readBack("txt:Text (encoded):UTF8",
            { { grid::FileKind::Html, "html.htm" }, { grid::FileKind::Rtf, "rtf.rtf" } });
        for (const char* name : { "html.txt", "rtf.txt" }) {
            SCOPED_TRACE(name);
            QStringList lines = converted(name).split(u'\n');
            // Trailing blank lines from the converter are dropped, so the lines compare one for
            // one with the cells in row order.
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
                lines.removeLast();
            EXPECT_EQ(lines, expected);
        }
    }

    // `type` comes from office:value-type, `value` from office:value, and `text` from the cell's
    // paragraphs.
    struct SheetCell {
        QString type; // empty for an empty cell
        QString value;
        QString text;
    };

    // The rows of the first table of a flat OpenDocument spreadsheet, repeated cells spelt out.
    std::vector<std::vector<SheetCell>> sheetRows(const QByteArray& fods)
    {
        std::vector<std::vector<SheetCell>> rows;
        QXmlStreamReader xml(fods);
        // `repeat` carries a cell's count from its start element to its end element.
        int repeat = 1;
        while (!xml.atEnd()) {
            xml.readNext();
            // Reading stops at the end of the first table, so later sheets are ignored.
            if (xml.isEndElement() && xml.qualifiedName() == u"table:table")
                break;
            if (xml.isStartElement() && xml.qualifiedName() == u"table:table-row") {
                rows.emplace_back();
            } else if (xml.isStartElement()
                && (xml.qualifiedName() == u"table:table-cell"
                    || xml.qualifiedName() == u"table:covered-table-cell")) {
                const QXmlStreamAttributes a = xml.attributes();
                rows.back().push_back({ a.value("office:value-type").toString(),
                    a.value("office:value").toString(), QString() });
                // A cell marked number-columns-repeated="3" gets two copies at its end element, so
                // it counts as three cells; a missing or zero attribute reads as 0 and becomes 1.
                repeat = std::max(1, a.value("table:number-columns-repeated").toInt());
            } else if (xml.isStartElement() && xml.qualifiedName() == u"text:p") {
                // The text of every paragraph in the cell is appended with no separator between
                // them.
                rows.back().back().text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.isEndElement() && xml.qualifiedName() == u"table:table-cell") {
                for (; repeat > 1; --repeat)
                    rows.back().push_back(rows.back().back());
            }
        }
        return rows;
    }

    TEST_F(RealReader, ExcelHoldsNumbersForNumbersAndTextsForTheRest)
    {
        const auto data = salesRows(sampleRows());
        const std::vector<QStringList> shown = shownCells();
        // Calc reads the worksheet; its flat spreadsheet file tells numbers from texts.
        readBack("fods", { { grid::FileKind::Excel, "excel.xls" } });
        const auto rows = sheetRows(converted("excel.fods").toUtf8());
        // At least the header and the three data rows.
        ASSERT_GE(rows.size(), 4u);
        for (int c = 0; c < 21; ++c) {
            // Header cells must be strings equal to the text file's header.
            EXPECT_EQ(rows[0][c].type, "string");
            EXPECT_EQ(rows[0][c].text, shown[0][c]);
        }
        double subtotal = 0;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 21; ++c) {
                SCOPED_TRACE(QStringLiteral("row %1 %2").arg(r).arg(data->field(c).name).toStdString());
                // A column beyond the cells parsed for that row counts as an empty cell.
                const SheetCell cell = std::size_t(c) < rows[r + 1].size() ? rows[r + 1][c] : SheetCell {};
                const FieldType type = data->field(c).type;
                // Null fields and empty texts must be empty cells, with no value type at all.
                if (data->isNull(r, c) || (type == FieldType::Text && data->text(r, c).isEmpty())) {
                    EXPECT_EQ(cell.type, "");
                } else if (type == FieldType::Integer) {
                    EXPECT_EQ(cell.type, "float");
                    EXPECT_EQ(cell.value.toInt(), data->integer(r, c));
                } else if (type == FieldType::Decimal) {
                    EXPECT_EQ(cell.type, "float");
                    // `decimal` holds hundredths, so 123456750 must come back as the number
                    // 1234567.50.
                    EXPECT_EQ(cell.value.toDouble(), double(data->decimal(r, c)) / 100);
                } else {
                    EXPECT_EQ(cell.type, "string");
                    // Every other type, dates for example, compares by the text that the grid
                    // shows.
                    EXPECT_EQ(cell.text, shown[r + 1][c]);
                }
            }
            // Column 10's numeric values are summed, so the amounts must come back as numbers that
            // add up to the total checked below.
            if (rows[r + 1].size() > 10)
                subtotal += rows[r + 1][10].value.toDouble();
        }
        EXPECT_DOUBLE_EQ(subtotal, 1234567.57);
    }

} // namespace
} // namespace quelvar::testing
