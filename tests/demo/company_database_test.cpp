/*
 * Tests the demo company database. createCompanyDatabase fills it with seeded random data, and
 * rep_ventas_canal, called as the report calls it, lists sales documents and, on request, their
 * detail lines. One suite-wide database of 120 documents is read through a non-owner attachment to
 * check the procedure's columns, its date parsing, its row order and its detail rows. The same
 * database is used to check that the stored amounts agree with each other. Other tests build their
 * own databases to check the default date span, that a seed reproduces the data, and that bad
 * options leave no file.
 */
#include "company_database.h"
#include "error.h"
#include "result.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace quelvar;
using namespace quelvar::demo;
using namespace quelvar::demo::test;

namespace {

// The NOMTIPO of a detail line; any other value marks a document row.
const QString kDetail = QStringLiteral("Detalle de pedido");

// Builds the procedure call. The chained arg calls each fill the lowest placeholder left: first
// %1, then %2, then %3 to %5. So call("01/04/2011", "30/04/2011") asks for channels 1 to 99 with
// detail 'N'.
QString call(const QString& from, const QString& to, const QString& detail = QStringLiteral("N"),
    int firstChannel = 1, int lastChannel = 99)
{
    return QStringLiteral("select * from rep_ventas_canal(8,%1,%2,'%3','%4', '%5','N',0)")
        .arg(firstChannel)
        .arg(lastChannel)
        .arg(from, to, detail);
}

// One company over March to May 2011, built once for the suite and read as a user who does not
// own it.
class CompanyDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Created on the heap so the folder and database outlive each single test and go away only
        // in TearDownTestSuite.
        s_dir = new QTemporaryDir;
        s_path = s_dir->filePath(QStringLiteral("datos/001/quelvar.fdb"));
        // Built once for the whole suite; the tests here only read it.
        createCompanyDatabase(s_path, options());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static CompanyOptions options()
    {
        CompanyOptions o;
        o.rows = 120;
        o.companyName = QStringLiteral("Peña & Muñoz S.A.S.");
        o.seed = 7;
        // A today of 15 May 2011 puts the default span at March to May 2011, which later tests
        // rely on.
        o.today = QDate(2011, 5, 15);
        return o;
    }
    // Each test gets its own attachment as the non-owning user.
    void SetUp() override { m_db = attachAsUser(s_path); }

    static QTemporaryDir* s_dir;
    static QString s_path;
    fb::Attachment m_db;
};

QTemporaryDir* CompanyDatabase::s_dir = nullptr;
QString CompanyDatabase::s_path;

TEST_F(CompanyDatabase, ProcedureReturnsTheSalesRecord)
{
    // An amount unless told otherwise: NUMERIC(15,2) travels as a 64-bit integer of cents.
    struct Expected {
        const char* name;
        unsigned type = SQL_INT64;
        int scale = -2;
        unsigned length = 8;
    };
    const Expected expected[] = {
        { "CODCAN", SQL_LONG, 0, 4 },
        { "NOMCAN", SQL_VARYING, 0, 60 },
        { "NOMTIPO", SQL_VARYING, 0, 50 },
        { "PREFIJO", SQL_VARYING, 0, 4 },
        { "NUMERO", SQL_VARYING, 0, 6 },
        { "NIT", SQL_VARYING, 0, 20 },
        { "NOMBRE", SQL_VARYING, 0, 60 },
        { "ID", SQL_LONG, 0, 4 },
        { "FECDOC", SQL_TYPE_DATE, 0, 4 },
        { "CANTIDAD", SQL_LONG, 0, 4 },
        { "SUBTOTAL" },
        { "DTO" },
        { "ADICIONAL" },
        { "CONSUMO" },
        { "IVA" },
        { "EXTRA" },
        { "TOTAL" },
        { "RTFTE" },
        { "RTIVA" },
        { "RTICA" },
        { "NETO" },
    };
    // The suite's own call, character for character.
    fb::Cursor cursor
        = m_db.query("select * from rep_ventas_canal(8,5,5,'01/05/2011','31/05/2011', 'N','N',0)");
    const std::vector<fb::Column>& columns = cursor.columns();
    // Every column is compared in order by name, SQL type, scale and length.
    ASSERT_EQ(columns.size(), std::size(expected));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(columns[i].name, QByteArray(e.name));
        EXPECT_EQ(columns[i].type, e.type);
        EXPECT_EQ(columns[i].scale, e.scale);
        EXPECT_EQ(columns[i].length, e.length);
    }
    // The call also returns at least one row for channel 5 in May.
    EXPECT_NE(cursor.fetch(), nullptr);
}

TEST_F(CompanyDatabase, DayFirstAndYearFirstDatesSelectTheSameDocuments)
{
    // The ISO spelling is the reference, and a direct count over documentos checks that it holds
    // every document of April.
    const Result reference = select(m_db, call(QStringLiteral("2011-04-01"), QStringLiteral("2011-04-30")));
    const QString counted = scalar(m_db,
        QStringLiteral("select count(*) from documentos where fecha between '2011-04-01' and '2011-04-30'"));
    ASSERT_GT(reference.rows.size(), 0u);
    EXPECT_EQ(QString::number(reference.rows.size()), counted);

    // Separators, zero padding and day-first or year-first order vary, yet every spelling must
    // select the same rows.
    const std::pair<const char*, const char*> spellings[] = {
        { "01/04/2011", "30/04/2011" },
        { "1/4/2011", "30-4-2011" },
        { "01.04.2011", "30 04 2011" },
        { "2011/04/01", "2011/4/30" },
        { "2011-4-1", "2011.04.30" },
    };
    for (const auto& [from, to] : spellings) {
        SCOPED_TRACE(from);
        const Result result = select(m_db, call(QString::fromLatin1(from), QString::fromLatin1(to)));
        EXPECT_EQ(result.rows, reference.rows);
    }
}

TEST_F(CompanyDatabase, TextsThatAreNotDatesAreRejected)
{
    // Impossible days and months, a two-digit or zero year, three-digit fields, missing or extra
    // parts, no separators, and empty text.
    const char* texts[] = {
        "31/02/2011",
        "29/02/2011",
        "32/01/2011",
        "00/05/2011",
        "15/13/2011",
        "15/00/2011",
        "2011-02-30",
        "01/05/11",
        "01/05/0000",
        "011/05/2011",
        "01/005/2011",
        "2011-05",
        "2011-05-01-",
        "/05/2011",
        "01//2011",
        "2011-05-01x",
        "mayo 2011",
        "",
        "20110501",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        try {
            select(m_db, call(QString::fromLatin1(text), QStringLiteral("31/05/2011")));
            ADD_FAILURE() << "accepted as a start date";
        } catch (const DatabaseError& e) {
            // The procedure's own message quotes the rejected text.
            EXPECT_TRUE(e.message().contains("Fecha incorrecta: '" + QString::fromLatin1(text) + u'\''))
                << e.what();
        }
        // The end date is checked the same way, but only the error type is asserted here.
        EXPECT_THROW(
            select(m_db, call(QStringLiteral("01/05/2011"), QString::fromLatin1(text))), DatabaseError);
    }
    // A leap day is a date.
    EXPECT_NO_THROW(select(m_db, call(QStringLiteral("29/02/2012"), QStringLiteral("2012-02-29"))));
}

TEST_F(CompanyDatabase, RowsComeByChannelDatePrefixAndNumber)
{
    const Result all = select(m_db, call(QStringLiteral("01/03/2011"), QStringLiteral("31/05/2011")));
    ASSERT_EQ(all.rows.size(), 120u);
    const int codcan = all.column("CODCAN");
    const int fecdoc = all.column("FECDOC");
    const int prefijo = all.column("PREFIJO");
    const int numero = all.column("NUMERO");
    // The key is channel, date as text, prefix, and number as an integer; a strictly rising key
    // means the rows come in that order and no two of them share it.
    auto key = [&](const QStringList& row) {
        return std::tuple(row[codcan].toInt(), row[fecdoc], row[prefijo], row[numero].toInt());
    };
    QSet<QString> channels;
    for (std::size_t i = 0; i < all.rows.size(); ++i) {
        channels.insert(all.rows[i][codcan]);
        if (i > 0) {
            EXPECT_LT(key(all.rows[i - 1]), key(all.rows[i])) << "row " << i;
        }
    }
    // The sample spreads over at least four channels.
    EXPECT_GE(channels.size(), 4);

    // The channel range selects.
    const Result five = select(
        m_db, call(QStringLiteral("01/03/2011"), QStringLiteral("31/05/2011"), QStringLiteral("N"), 5, 5));
    ASSERT_GT(five.rows.size(), 0u);
    for (const QStringList& row : five.rows)
        EXPECT_EQ(row[codcan], u"5");
    // The count over all of documentos matches because every document lies within March to May.
    EXPECT_EQ(QString::number(five.rows.size()),
        scalar(m_db, QStringLiteral("select count(*) from documentos where codcan = 5")));
}

TEST_F(CompanyDatabase, DetailRowsFollowTheirDocumentWithoutAmounts)
{
    const QString from = QStringLiteral("01/03/2011");
    const QString to = QStringLiteral("31/05/2011");
    const Result plain = select(m_db, call(from, to));
    const Result detailed = select(m_db, call(from, to, QStringLiteral("S")));
    const int nomtipo = detailed.column("NOMTIPO");
    const int id = detailed.column("ID");
    const int cantidad = detailed.column("CANTIDAD");
    const int subtotal = detailed.column("SUBTOTAL");
    const int neto = detailed.column("NETO");
    // Detail lines add rows, so the detailed listing must be longer.
    ASSERT_GT(detailed.rows.size(), plain.rows.size());

    std::vector<QStringList> documents;
    // These hold the units of the current document and of its lines so far; both start at zero, so
    // the check before the first document compares zero with zero.
    int unitsOfDocument = 0;
    int unitsOfLines = 0;
    for (const QStringList& row : detailed.rows) {
        if (row[nomtipo] != kDetail) {
            // A new document closes the previous one, whose lines must add up to its CANTIDAD.
            EXPECT_EQ(unitsOfLines, unitsOfDocument) << "document before " << row[id].toStdString();
            documents.push_back(row);
            unitsOfDocument = row[cantidad].toInt();
            unitsOfLines = 0;
            continue;
        }
        ASSERT_FALSE(documents.empty()) << "a detail row before any document";
        // A detail line carries the ID of the document it follows.
        EXPECT_EQ(row[id], documents.back()[id]);
        unitsOfLines += row[cantidad].toInt();
        // The amount columns run contiguously from SUBTOTAL to NETO, and on detail lines they all
        // show as <null>.
        for (int amount = subtotal; amount <= neto; ++amount)
            EXPECT_EQ(row[amount], u"<null>") << detailed.columns[amount].name.constData();
    }
    // No later document closes the last one, so its lines are checked here.
    EXPECT_EQ(unitsOfLines, unitsOfDocument);
    // The documents are the same rows as without detail, so every total stays as it was.
    EXPECT_EQ(documents, plain.rows);
    const QString sum = QStringLiteral(
        "select sum(subtotal), sum(iva), sum(total) from rep_ventas_canal(8,1,99,'%1','%2','%3','N',0)");
    // Sums over the procedure agree with and without detail, since detail lines carry NULL
    // amounts.
    EXPECT_EQ(select(m_db, sum.arg(from, to, QStringLiteral("S"))).rows,
        select(m_db, sum.arg(from, to, QStringLiteral("N"))).rows);
}

TEST_F(CompanyDatabase, AmountsAddUp)
{
    // Counts of documents whose figures disagree; all must be zero.
    const char* checks[] = {
        "select count(*) from documentos where total <> subtotal - dto + adicional + consumo + iva + extra",
        "select count(*) from documentos where neto <> total - rtfte - rtiva - rtica",
        "select count(*) from documentos d where subtotal <> (select sum(valor) from pedido_detalle l where "
        "l.id = d.id)",
        "select count(*) from documentos d where cantidad <> (select sum(cantidad) from pedido_detalle l "
        "where l.id = d.id)",
        "select count(*) from pedido_detalle where valor <> cantidad * precio",
        "select count(*) from pedido_detalle l join productos p on p.idproducto = l.idproducto "
        "where l.precio <> p.precio",
        "select count(*) from documentos where iva <> round((subtotal - dto) * 0.19, 2)",
    };
    // Each query counts documents or lines that break a rule. The rules are: total and net from
    // their parts, subtotal and units from the document's lines, and line value as units times
    // price. They also require the line price to equal the product's price, and IVA to be 19% of
    // subtotal less discount, rounded to cents.
    for (const char* sql : checks)
        EXPECT_EQ(scalar(m_db, QString::fromLatin1(sql)), u"0") << sql;
    // The sample exercises discounts, freight and withholdings, not only plain sales.
    const char* present[] = {
        "select count(*) from documentos where dto > 0",
        "select count(*) from documentos where adicional > 0",
        "select count(*) from documentos where consumo > 0",
        "select count(*) from documentos where rtfte > 0 and rtiva > 0 and rtica > 0",
    };
    // Each kind of charge and withholding occurs in at least one document.
    for (const char* sql : present)
        EXPECT_NE(scalar(m_db, QString::fromLatin1(sql)), u"0") << sql;
}

TEST_F(CompanyDatabase, DatesSpanTheThreeMonthsUpToToday)
{
    // With today at 15 May 2011 the default span starts on 1 March; only the month of the latest
    // date is checked.
    EXPECT_EQ(scalar(m_db, QStringLiteral("select min(fecha) from documentos")), u"2011-03-01");
    EXPECT_EQ(scalar(m_db, QStringLiteral("select max(fecha) from documentos")).left(7), u"2011-05");
}

TEST_F(CompanyDatabase, TextIsStoredAsWindows1252)
{
    // Ñ is the single byte 0xD1, as the suite sends it.
    EXPECT_EQ(
        scalar(m_db,
            QString::fromLatin1("select conf_valor from configuracion where conf_modulo = 'GENERAL' "
                                "and conf_categoria = 'GENERAL' and conf_propiedad = 'NOMBRE COMPA\xD1IA'")),
        QStringLiteral("Peña & Muñoz S.A.S."));
    // An octet_length equal to the character count shows that é took a single byte.
    EXPECT_EQ(scalar(m_db, QStringLiteral("select octet_length(nomcan) from canales where codcan = 1")),
        QString::number(QStringLiteral("Almacén principal").size()));
    EXPECT_EQ(scalar(m_db, QStringLiteral("select nombre from clientes where idcliente = 3")),
        QStringLiteral("Distribuidora El Ñandú Ltda."));
}

TEST(DefaultSpan, ThreeWholeMonthsEndingWithTodaysMonth)
{
    // Each case gives today and the span's first and last day: two months back to the first of the
    // month, forward to the end of today's month, crossing a year end and a leap February.
    const struct {
        QDate today, first, last;
    } cases[] = {
        { QDate(2011, 5, 15), QDate(2011, 3, 1), QDate(2011, 5, 31) },
        { QDate(2012, 2, 1), QDate(2011, 12, 1), QDate(2012, 2, 29) },
        { QDate(2011, 1, 31), QDate(2010, 11, 1), QDate(2011, 1, 31) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultFirstDate(c.today), c.first) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(defaultLastDate(c.today), c.last) << c.today.toString(Qt::ISODate).toStdString();
    }
}

// Everything a database holds, as text, table by table.
std::map<QString, std::vector<QStringList>> contents(const QString& path)
{
    fb::Attachment db = attachAsUser(path);
    std::map<QString, std::vector<QStringList>> tables;
    // Each table is ordered by its leading column positions so that two databases list their rows
    // in the same order; the detail and configuration tables need two and three columns.
    const std::pair<const char*, const char*> keys[] = {
        { "canales", "1" },
        { "tipos_documento", "1" },
        { "clientes", "1" },
        { "productos", "1" },
        { "documentos", "1" },
        { "pedido_detalle", "1, 2" },
        { "configuracion", "1, 2, 3" },
    };
    for (const auto& [table, key] : keys) {
        const QString name = QString::fromLatin1(table);
        // Every table is read as text rows through the same non-owner attachment.
        tables[name] = select(db, "select * from " + name + " order by " + QString::fromLatin1(key)).rows;
    }
    return tables;
}

TEST(CompanyGeneration, TheSameSeedGivesTheSameData)
{
    QTemporaryDir dir;
    CompanyOptions options;
    options.rows = 30;
    options.seed = 11;
    options.today = QDate(2011, 5, 15);
    const QString a = dir.filePath(QStringLiteral("a.fdb"));
    const QString b = dir.filePath(QStringLiteral("b.fdb"));
    createCompanyDatabase(a, options);
    createCompanyDatabase(b, options);
    const auto first = contents(a);
    // Two databases built from the same options match table by table, and documentos holds one row
    // per requested row.
    EXPECT_EQ(first, contents(b));
    EXPECT_EQ(first.at(QStringLiteral("documentos")).size(), 30u);

    // Made again over the old file, with another seed: other customers and other sales.
    options.seed = 12;
    // Creating over the existing file replaces its content, and the new seed changes the
    // customers, documents and lines.
    createCompanyDatabase(b, options);
    const auto second = contents(b);
    for (const char* table : { "clientes", "documentos", "pedido_detalle" })
        EXPECT_TRUE(first.at(QString::fromLatin1(table)) != second.at(QString::fromLatin1(table))) << table;
}

TEST(CompanyGeneration, BadOptionsAndFailuresLeaveNoDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quelvar.fdb"));
    CompanyOptions valid;
    valid.rows = 5;
    valid.today = QDate(2011, 5, 15);

    const struct {
        const char* what;
        CompanyOptions options;
    } cases[] = {
        { "negative rows",
            [&] {
                auto o = valid;
                o.rows = -1;
                return o;
            }() },
        { "no today",
            [&] {
                auto o = valid;
                // Without today and without an explicit span, there is nothing to derive the dates
                // from.
                o.today = QDate();
                return o;
            }() },
        { "span backwards",
            [&] {
                auto o = valid;
                // The span ends before it starts.
                o.firstDate = QDate(2011, 5, 2);
                o.lastDate = QDate(2011, 5, 1);
                return o;
            }() },
        // The engine refuses the name half-way through the filling.
        { "name too long",
            [&] {
                auto o = valid;
                // Three hundred Ñ are too long for the company name, so the engine fails after the
                // file was begun and the file must still be removed.
                o.companyName = QString(300, u'Ñ');
                return o;
            }() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case throws and leaves no file behind, so the next case also starts without one.
        EXPECT_THROW(createCompanyDatabase(path, c.options), Error);
        EXPECT_FALSE(QFile::exists(path));
    }

    // An explicit span needs no today; zero rows give an empty but complete database.
    CompanyOptions empty;
    // Zero rows is valid, and with firstDate and lastDate set, today may stay unset.
    empty.rows = 0;
    empty.firstDate = QDate(2011, 5, 1);
    empty.lastDate = QDate(2011, 5, 31);
    createCompanyDatabase(path, empty);
    fb::Attachment db = attachAsUser(path);
    // The empty database still has the procedure, which returns no rows even with detail.
    EXPECT_TRUE(
        select(db, call(QStringLiteral("01/05/2011"), QStringLiteral("31/05/2011"), QStringLiteral("S")))
            .rows.empty());
}

} // namespace
