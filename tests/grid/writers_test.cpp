// Text and CSV byte for byte, the rows a save writes, and the row limit of the Excel kind.
#include "ansi.h"
#include "error.h"
#include "grid_fixture.h"
#include "sales_query.h"
#include "sample.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quelvar::testing {
namespace {

    // Each test gets its own temporary folder and a Spanish (Colombia) locale object that lives as
    // long as the fixture; every expected number below uses that locale's decimal comma and dot
    // thousands separator, as in 1.234.567,50.
    class Writers : public ::testing::Test {
    protected:
        // Resolves a bare file name inside this test's temporary folder, so files from different
        // tests never meet.
        QString path(const QString& name) const { return m_dir.filePath(name); }

        DefaultLocale m_spanish { QLocale(QLocale::Spanish, QLocale::Colombia) };
        // QTemporaryDir removes the folder and everything in it when the fixture is destroyed; the
        // Excel test counts its entries to show that a refused save left nothing behind.
        QTemporaryDir m_dir;
    };

    // Expected files are written here in UTF-8 and compared in Windows-1252.
    QByteArray ansi(const char* utf8) { return toAnsi(QString::fromUtf8(utf8)); }

    // Text is tab-separated and CSV is semicolon-separated with every field quoted and inner
    // quotes doubled ("José ""Pepe"" Pérez"). Both put CRLF between lines and nothing after the
    // last row. Nulls become empty fields, zero prints as ",00" with no leading zero, and
    // '2011-05-02' prints as 2/05/2011.
    TEST_F(Writers, TextAndCsvBytes)
    {
        const auto data = salesRows(sampleRows());
        const QByteArray text = ansi(
            "CODCAN\tNOMCAN\tNOMTIPO\tPREFIJO\tNUMERO\tNIT\tNOMBRE\tID\tFECDOC\tCANTIDAD\tSUBTOTAL\tDTO\t"
            "ADICIONAL\tCONSUMO\tIVA\tEXTRA\tTOTAL\tRTFTE\tRTIVA\tRTICA\tNETO\r\n"
            "1\tAlmacén Ñandú\tFactura de venta\tFV\t000123\t900.123.456-7\tJosé \"Pepe\" Pérez\t70000\t"
            "2/05/2011\t3,00\t1.234.567,50\t-12,34\t,00\t,50\t234.567,89\t,00\t1.469.123,55\t1.000,00\t,00\t"
            ",00\t1.468.123,55\r\n"
            "25\tSur <b>&amp;</b> C:\\ruta {x}\tNota crédito "
            "€\t\t7\t\t\t\t\t\t\t-5,00\t\t\t\t\t-5,00\t\t\t\t-5,00\r\n"
            "-3\tVentas; tienda\tFactura de venta\tFV\t000124\t800\tAna "
            "María\t0\t31/12/1999\t-2,00\t,07\t,00\t"
            ",00\t,00\t,01\t,00\t,08\t,00\t,00\t,00\t,08");
        const QByteArray csv = ansi(
            "\"CODCAN\";\"NOMCAN\";\"NOMTIPO\";\"PREFIJO\";\"NUMERO\";\"NIT\";\"NOMBRE\";\"ID\";\"FECDOC\";"
            "\"CANTIDAD\";\"SUBTOTAL\";\"DTO\";\"ADICIONAL\";\"CONSUMO\";\"IVA\";\"EXTRA\";\"TOTAL\";"
            "\"RTFTE\";"
            "\"RTIVA\";\"RTICA\";\"NETO\"\r\n"
            "\"1\";\"Almacén Ñandú\";\"Factura de venta\";\"FV\";\"000123\";\"900.123.456-7\";"
            "\"José \"\"Pepe\"\" "
            "Pérez\";\"70000\";\"2/05/2011\";\"3,00\";\"1.234.567,50\";\"-12,34\";\",00\";"
            "\",50\";\"234.567,89\";\",00\";\"1.469.123,55\";\"1.000,00\";\",00\";\",00\";\"1.468.123,"
            "55\"\r\n"
            "\"25\";\"Sur <b>&amp;</b> C:\\ruta {x}\";\"Nota crédito "
            "€\";\"\";\"7\";\"\";\"\";\"\";\"\";\"\";\"\";"
            "\"-5,00\";\"\";\"\";\"\";\"\";\"-5,00\";\"\";\"\";\"\";\"-5,00\"\r\n"
            "\"-3\";\"Ventas; tienda\";\"Factura de venta\";\"FV\";\"000124\";\"800\";\"Ana María\";\"0\";"
            "\"31/12/"
            "1999\";\"-2,00\";\",07\";\",00\";\",00\";\",00\";\",01\";\",00\";\",08\";\",00\";\",00\";"
            "\",00\";\",08\"");
        // Pairs each file kind with the name it is saved under and the exact bytes expected, so
        // one loop checks both writers.
        const struct {
            grid::FileKind kind;
            const char* name;
            QByteArray expected;
        } cases[]
            = { { grid::FileKind::Text, "VtasxVNDG.txt", text }, { grid::FileKind::Csv, "v.csv", csv } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // A longer file of that name is replaced whole, without a tail of its old bytes.
            writeFile(path(c.name), QByteArray(c.expected.size() * 2, 'x'));
            grid::save(salesGrid(*data), c.kind, path(c.name));
            EXPECT_EQ(readFile(path(c.name)), c.expected);
        }
    }

    // With no row selected the save still writes the title line: 21 column names joined by 20
    // tabs, ending in "\tNETO" with no CRLF after it.
    TEST_F(Writers, OnlySelectedRowsAndNoLineBreakAfterTheTitles)
    {
        const auto data = salesRows(sampleRows());
        grid::Grid grid = salesGrid(*data);
        grid.clearSelection();
        grid::save(grid, grid::FileKind::Text, path("t.txt"));
        const QByteArray titles = readFile(path("t.txt"));
        EXPECT_TRUE(titles.startsWith("CODCAN\tNOMCAN\t"));
        EXPECT_TRUE(titles.endsWith("\tNETO")) << titles.right(10).toStdString();
        EXPECT_EQ(titles.count('\t'), 20);
    }

    // A Dataset built from the field list alone has no rows to select. An empty result from
    // salesRows is refused as well, and a fresh grid over the three sample rows reports all three
    // as selected.
    TEST_F(Writers, SelectAllNeedsAnOpenDatasetWithRows)
    {
        Dataset closed(salesRecordFields());
        EXPECT_FALSE(salesGrid(closed).canSelectAll());
        EXPECT_EQ(salesGrid(closed).selectedRowCount(), 0);
        const auto empty = salesRows({});
        EXPECT_FALSE(salesGrid(*empty).canSelectAll());
        const auto rows = salesRows(sampleRows());
        EXPECT_TRUE(salesGrid(*rows).canSelectAll());
        EXPECT_EQ(salesGrid(*rows).selectedRowCount(), 3);
    }

    // An Excel 2.1 worksheet has 16,384 rows; one of them holds the titles.
    TEST_F(Writers, ExcelRefusesMoreRowsThanAWorksheetHoldsBeforeWritingAnything)
    {
        // The file that is already there must come through a refused save unchanged.
        const QByteArray before("a file the user had");
        writeFile(path("v.xls"), before);
        // manyRows(kExcelMaxRows) gives exactly the count the message reports (16.384), which is
        // one more than a sheet can hold beside its title row.
        const auto tooMany = manyRows(int(grid::kExcelMaxRows));
        try {
            grid::save(salesGrid(*tooMany), grid::FileKind::Excel, path("v.xls"));
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(),
                QStringLiteral(
                    "Una hoja de Excel admite como máximo 16.383 registros además de los títulos, y "
                    "la consulta devolvió 16.384. Reduzca los rangos o elija otro formato."));
        }
        // The old bytes are still there and the folder holds only v.xls, so the refusal happened
        // before any file, temporary or final, was opened.
        EXPECT_EQ(readFile(path("v.xls")), before);
        EXPECT_EQ(entries(m_dir.path()), QStringList { "v.xls" });
        // Every other kind takes them.
        grid::save(salesGrid(*tooMany), grid::FileKind::Csv, path("v.csv"));
        // 16,384 data rows plus the titles make 16,385 lines; with CRLF only between lines, that
        // is 16,384 '\n' bytes.
        EXPECT_EQ(readFile(path("v.csv")).count('\n'), grid::kExcelMaxRows);

        // One row fewer (16,383 plus the titles) fits, and the Excel kind writes it.
        const auto fits = manyRows(int(grid::kExcelMaxRows) - 1);
        grid::save(salesGrid(*fits), grid::FileKind::Excel, path("v.xls"));
        const QByteArray xls = readFile(path("v.xls"));
        // Only the first and last record bytes of the sheet are checked, not its contents.
        EXPECT_TRUE(xls.startsWith(QByteArray::fromHex("09000400")));
        EXPECT_TRUE(xls.endsWith(QByteArray::fromHex("0a000000")));
    }

} // namespace
} // namespace quelvar::testing
