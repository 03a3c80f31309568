/*
 * Tests Dataset, which runs a select through a Connection and keeps the rows it returns. With the
 * fixed sales-record fields from salesRecordFields, columns are bound by name and checked against
 * each field's type. Values are then read as integer, text, scaled decimal, date or
 * locale-formatted display text, and a missing or incompatible column fails the open. A Dataset
 * without fixed fields takes its fields from the result. Each test gets a fresh database holding a
 * small table orden, and the sales columns are produced as literal expressions selected from
 * rdb$database.
 */
#include "ansi.h"
#include "connection.h"
#include "dataset.h"
#include "error.h"
#include "sales_query.h"
#include "tfdm.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quelvar;

namespace {

// The 21 columns of the sales record as literal expressions, so one test can drop or retype one.
struct Columns {
    // The values probe the edges: NULLs in NIT and CONSUMO, negative amounts, TOTAL and NETO at
    // the fifteen-digit limit of NUMERIC(15,2), and EXTRA and IVA with another scale or precision.
    std::vector<std::pair<QString, QString>> list = {
        { "CODCAN", "cast(7 as integer)" },
        { "NOMCAN", "cast('Almacén principal' as varchar(60))" },
        { "NOMTIPO", "cast('Factura' as varchar(50))" },
        { "PREFIJO", "cast('FV' as varchar(4))" },
        { "NUMERO", "cast('000123' as varchar(6))" },
        { "NIT", "cast(null as varchar(20))" },
        { "NOMBRE", "cast('Peña Muñoz' as varchar(60))" },
        { "ID", "cast(-1 as integer)" },
        { "FECDOC", "cast('2011-05-31' as date)" },
        { "CANTIDAD", "cast(5 as integer)" },
        { "SUBTOTAL", "cast(1234.5 as numeric(15,2))" },
        { "DTO", "cast(0 as numeric(15,2))" },
        { "ADICIONAL", "cast(-0.5 as numeric(15,2))" },
        { "CONSUMO", "cast(null as numeric(15,2))" },
        { "IVA", "cast(234.56 as numeric(9,2))" },
        { "EXTRA", "cast(3 as numeric(15,1))" },
        { "TOTAL", "cast(9999999999999.99 as numeric(15,2))" },
        { "RTFTE", "cast(0.01 as numeric(15,2))" },
        { "RTIVA", "cast(0 as numeric(15,2))" },
        { "RTICA", "cast(0 as numeric(15,2))" },
        { "NETO", "cast(-9999999999999.99 as numeric(15,2))" },
    };
    // Gives "select e1 as N1, e2 as N2, ... from <from>". Selecting from rdb$database gives
    // exactly one row; a caller may pass a table followed by a where or order by clause.
    QString select(const QString& from = "rdb$database") const
    {
        QStringList parts;
        for (const auto& [name, expr] : list)
            parts << expr + " as " + name;
        return "select " + parts.join(", ") + " from " + from;
    }
    // Replaces the expression of every entry named name; an unknown name leaves the list as it
    // was.
    void set(const QString& name, const QString& expr)
    {
        for (auto& c : list) {
            if (c.first == name)
                c.second = expr;
        }
    }
};

class DatasetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = m_dir.filePath("quelvar.fdb");
        fb::Attachment db = fb::Attachment::create(toAnsi(path), "SYSDBA");
        db.execute("create table orden (n integer)");
        // Rows are inserted out of order, so a test can see them come back in the database's order
        // rather than the insertion order.
        for (int n : { 3, 1, 2 })
            db.execute("insert into orden values (" + QByteArray::number(n) + ")");
        // The setup attachment is let go before the test's Connection opens the same file.
        db.detach();
        m_fdm.Quelvar.params().setValue("Database", path);
    }

    QTemporaryDir m_dir;
    Tfdm m_fdm;
    // Built with the fixed sales-record fields, so every open is checked against them.
    Dataset m_sales { salesRecordFields() };
};

TEST_F(DatasetTest, BindsTheRecordByNameWithExactValuesAndDisplayTexts)
{
    Columns columns;
    std::reverse(columns.list.begin(), columns.list.end()); // bound by name, not by position
    m_sales.setCommandText(columns.select());
    m_sales.open(m_fdm.Quelvar);
    ASSERT_TRUE(m_sales.isActive());
    ASSERT_EQ(m_sales.rowCount(), 1);
    ASSERT_EQ(m_sales.fieldCount(), 21);
    // Fields keep their declared order whatever the order of the result columns.
    EXPECT_EQ(m_sales.field(0).name, "CODCAN");
    // fieldIndex matches names regardless of case, as the lower-case "codcan" below shows.
    const auto f = [&](const char* name) { return m_sales.fieldIndex(QString::fromLatin1(name)); };
    EXPECT_EQ(m_sales.integer(0, f("codcan")), 7);
    EXPECT_EQ(m_sales.text(0, f("NOMBRE")), QStringLiteral("Peña Muñoz"));
    EXPECT_EQ(m_sales.textBytes(0, f("NOMBRE")),
        QByteArray("Pe\xF1"
                   "a Mu\xF1oz"));
    // decimal gives the value in hundredths: 9999999999999.99 becomes 999999999999999.
    EXPECT_EQ(m_sales.decimal(0, f("TOTAL")), 999999999999999);
    EXPECT_EQ(m_sales.decimal(0, f("NETO")), -999999999999999);
    EXPECT_EQ(m_sales.decimal(0, f("EXTRA")), 300); // NUMERIC(15,1) widened exactly
    EXPECT_EQ(m_sales.date(0, f("FECDOC")), QDate(2011, 5, 31));
    EXPECT_TRUE(m_sales.isNull(0, f("NIT")));
    EXPECT_TRUE(m_sales.isNull(0, f("CONSUMO")));
    EXPECT_FALSE(m_sales.isNull(0, f("DTO")));

    struct Shown {
        const char* field;
        const char* enUs;
        const char* esCo;
    };
    // CANTIDAD, an integer, still shows two decimals while CODCAN shows none; zero and -0.5 show
    // no leading zero; NULL shows as empty text; and the date uses the locale's short format.
    const Shown shown[] = {
        { "CODCAN", "7", "7" },
        { "CANTIDAD", "5.00", "5,00" },
        { "SUBTOTAL", "1,234.50", "1.234,50" },
        { "DTO", ".00", ",00" },
        { "ADICIONAL", "-.50", "-,50" },
        { "CONSUMO", "", "" },
        { "IVA", "234.56", "234,56" },
        { "TOTAL", "9,999,999,999,999.99", "9.999.999.999.999,99" },
        { "FECDOC", "5/31/2011", "31/05/2011" },
        { "NOMCAN", "Almacén principal", "Almacén principal" },
        { "NIT", "", "" },
    };
    for (const Shown& s : shown) {
        EXPECT_EQ(m_sales.displayText(0, f(s.field), QLocale(QLocale::English, QLocale::UnitedStates)),
            QString::fromUtf8(s.enUs));
        EXPECT_EQ(m_sales.displayText(0, f(s.field), QLocale(QLocale::Spanish, QLocale::Colombia)),
            QString::fromUtf8(s.esCo));
    }
}

TEST_F(DatasetTest, MissingOrIncompatibleColumnFailsNamingTheFieldAndStaysClosed)
{
    struct Case {
        const char* field;
        const char* expr; // nullptr drops the column
    };
    // Each case retypes one column to something its field cannot hold exactly: text for a number,
    // a floating value or a third decimal for an amount, a timestamp for a date, a number for
    // text, or a 64-bit integer for a 32-bit one.
    const Case cases[] = {
        { "NETO", nullptr },
        { "CODCAN", "cast('7' as varchar(10))" },
        { "SUBTOTAL", "cast(1.5 as double precision)" },
        { "SUBTOTAL", "cast(1.555 as numeric(15,3))" },
        { "FECDOC", "cast('2011-05-31 10:00' as timestamp)" },
        { "NOMBRE", "cast(1 as integer)" },
        { "ID", "cast(1 as bigint)" },
    };
    for (const Case& c : cases) {
        Columns columns;
        if (c.expr) {
            columns.set(QString::fromLatin1(c.field), QString::fromLatin1(c.expr));
        } else {
            // The last entry is NETO, so popping it drops that column.
            columns.list.pop_back();
        }
        m_sales.setCommandText(columns.select());
        try {
            m_sales.open(m_fdm.Quelvar);
            ADD_FAILURE() << c.field << " accepted";
        } catch (const Error& e) {
            // Any Error is accepted here, so the failure may come from the binding check as well
            // as from the engine; either way the message quotes the field name.
            EXPECT_TRUE(e.message().contains(u'\'' + QString::fromLatin1(c.field) + u'\'')) << e.what();
        }
        // The same Dataset is reused for every case, so each failed open must leave it closed and
        // empty.
        EXPECT_FALSE(m_sales.isActive());
        EXPECT_EQ(m_sales.rowCount(), 0);
    }
}

TEST_F(DatasetTest, RowsKeepTheDatabaseOrderAndNoRowsCountZero)
{
    Columns columns;
    // CODCAN now reads the orden column n; the other twenty columns stay literal, so the rows
    // differ only in n.
    columns.set("CODCAN", "n");
    m_sales.setCommandText(columns.select("orden order by n desc"));
    m_sales.open(m_fdm.Quelvar);
    ASSERT_EQ(m_sales.rowCount(), 3);
    // In descending order, the first row holds 3 and the last holds 1.
    EXPECT_EQ(m_sales.integer(0, 0), 3);
    EXPECT_EQ(m_sales.integer(2, 0), 1);
    m_sales.close();
    m_sales.setCommandText(columns.select("orden where n > 10"));
    m_sales.open(m_fdm.Quelvar);
    EXPECT_TRUE(m_sales.isActive());
    // An empty result still opens: the dataset is active with zero rows.
    EXPECT_EQ(m_sales.rowCount(), 0);
}

TEST_F(DatasetTest, WithoutFixedFieldsTheResultColumnIsTheField)
{
    Dataset configuration;
    configuration.setCommandText("select cast('Compañía' as varchar(80)) as conf_valor from rdb$database");
    configuration.open(m_fdm.Quelvar);
    ASSERT_EQ(configuration.fieldCount(), 1);
    // The engine upper-cases the unquoted alias, and that becomes the field name.
    EXPECT_EQ(configuration.field(0).name, "CONF_VALOR");
    EXPECT_EQ(configuration.displayText(0, 0), QStringLiteral("Compañía"));
    configuration.close();
    // An unnamed column is enough here, since the field is read by index.
    configuration.setCommandText("select cast(null as varchar(80)) from rdb$database");
    configuration.open(m_fdm.Quelvar);
    EXPECT_TRUE(configuration.isNull(0, 0));
    EXPECT_EQ(configuration.displayText(0, 0), "");
}

TEST_F(DatasetTest, ErrorsOfTheDatabaseLeaveItClosed)
{
    // The procedure does not exist in this test database, so the engine's error must surface as
    // DatabaseError.
    m_sales.setCommandText("select * from rep_ventas_canal(8,1,2,'01/05/2011','31/05/2011', 'N','N',0)");
    EXPECT_THROW(m_sales.open(m_fdm.Quelvar), DatabaseError);
    EXPECT_FALSE(m_sales.isActive());
}

} // namespace
