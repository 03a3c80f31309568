/*
 * Builds sales-record datasets for the report tests by writing rows into one table of an embedded
 * Firebird database, then opening them with the program's own dataset class and connection. The
 * database is created once, on first use, in a temporary directory. salesDataset inserts one row
 * per given Sale, and generatedSales fills the table with a single server-side block. Both empty
 * the table first, so each call replaces the rows of the one before. textsOf turns a prepared
 * page's text items into millimetre boxes, and findText and countText search the result.
 */
#include "sales_fixture.h"

#include "ansi.h"
#include "connection.h"
#include "firebird.h"
#include "sales_query.h"
#include "tfdm.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace quelvar::testing {

namespace {

    // Both inserts below give their values by position, so they must follow this column order.
    const char* const kColumns
        = "pos integer, codcan integer, nomcan varchar(60), nomtipo varchar(50), "
          "prefijo varchar(4), numero varchar(6), nit varchar(20), nombre varchar(60), "
          "id integer, fecdoc date, cantidad integer, subtotal numeric(15,2), "
          "dto numeric(15,2), adicional numeric(15,2), consumo numeric(15,2), "
          "iva numeric(15,2), extra numeric(15,2), total numeric(15,2), "
          "rtfte numeric(15,2), rtiva numeric(15,2), rtica numeric(15,2), neto numeric(15,2)";

    // One database for the whole test program; each data set refills its table.
    struct Database {
        // Creates the file with its own attachment and then detaches it, so that all later work
        // goes through the connection in fdm, which is pointed at the file by its Database
        // parameter.
        Database()
        {
            path = dir.filePath(QStringLiteral("ventas.fdb"));
            fb::Attachment db
                = fb::Attachment::create(toAnsi(path), "SYSDBA", {}, fb::Attachment::Writes::Buffered);
            db.execute(QByteArray("create table ventas (") + kColumns + ")");
            db.detach();
            fdm.Quelvar.params().setValue(QStringLiteral("Database"), path);
        }
        // Declared first so it is destroyed last: the connection in fdm goes away before the
        // directory and its database file are removed.
        QTemporaryDir dir;
        QString path;
        Tfdm fdm;
    };

    Database& database()
    {
        // A function-local static: built on the first call, shared by every later data set,
        // destroyed at program exit.
        static Database db;
        return db;
    }

    QString quoted(const QString& text)
    {
        // Doubles each single quote and wraps the text in quotes, e.g. O'Neil becomes 'O''Neil'.
        return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
    }

    std::unique_ptr<Dataset> openAll()
    {
        auto sales = std::make_unique<Dataset>(salesRecordFields());
        sales->setCommandText(QStringLiteral("select * from ventas order by pos"));
        sales->open(database().fdm.Quelvar);
        return sales;
    }

} // namespace

std::unique_ptr<Dataset> salesDataset(const std::vector<Sale>& sales)
{
    fb::Attachment& db = database().fdm.Quelvar.attachment();
    db.execute("delete from ventas");
    int pos = 0;
    for (const Sale& s : sales) {
        ++pos;
        // %1 fills both pos and id, and %11 fills both total and neto. The three money strings go
        // in unquoted as SQL literals, so "null" stores NULL. The multi-argument arg fills %3 to
        // %7 in one pass, so a % inside a name is not substituted again.
        const QString sql
            = QStringLiteral("insert into ventas values (%1, %2, %3, %4, 'FV', %5, '900', %6, %1, "
                             "'%7', %8, %9, 0, 0, 0, %10, 0, %11, 0, 0, 0, %11)")
                  .arg(pos)
                  .arg(s.codcan)
                  .arg(quoted(s.nomcan), quoted(s.nomtipo), quoted(s.numero), quoted(s.nombre),
                      s.fecdoc.toString(Qt::ISODate))
                  .arg(s.cantidad)
                  .arg(s.subtotal, s.iva, s.total);
        db.execute(toAnsi(sql));
    }
    return openAll();
}

std::unique_ptr<Dataset> generatedSales(int count, const QString& codcan)
{
    fb::Attachment& db = database().fdm.Quelvar.attachment();
    db.execute("delete from ventas");
    // Inside the block the row number is the variable :n.
    QString channel = codcan;
    // Whole-word match only, so "mod(n, 3)" becomes "mod(:n, 3)" while names containing an n, such
    // as nomcan, are left alone.
    channel.replace(QRegularExpression(QStringLiteral("\\bn\\b")), QStringLiteral(":n"));
    // For row n=3: numero '000003', fecdoc 2011-05-04, cantidad 3, subtotal 301.5, iva 57.27,
    // total and neto 358.77, which is subtotal plus iva.
    const QString sql
        = QStringLiteral("execute block as declare n integer = 0; begin while (n < %1) do begin n = n + 1; "
                         "insert into ventas values (:n, %2, 'Canal ' || (%2), 'Factura de venta', 'FV', "
                         "lpad(:n, 6, '0'), '900', "
                         "'Cliente ' || :n, :n, dateadd(mod(:n, 28) day to date '2011-05-01'), mod(:n, 7), "
                         ":n * 100.5, 0, 0, 0, "
                         ":n * 19.09, 0, :n * 119.59, 0, 0, 0, :n * 119.59); end end")
              .arg(count)
              .arg(channel);
    db.execute(toAnsi(sql));
    return openAll();
}

std::vector<Placed> textsOf(const report::PreparedPage& page)
{
    std::vector<Placed> out;
    for (const report::PageItem& item : page.items) {
        if (item.kind != report::PageItem::Kind::Text)
            continue;
        // Page boxes are in report units; dividing by kUnitsPerMm gives millimetres from the
        // paper's corner.
        const double k = report::kUnitsPerMm;
        out.push_back({ item.text, item.box.left() / k, item.box.top() / k, item.box.width() / k,
            item.box.height() / k, item });
    }
    return out;
}

const Placed* findText(const std::vector<Placed>& texts, const QString& text)
{
    for (const Placed& p : texts) {
        if (p.text == text)
            return &p;
    }
    return nullptr;
}

int countText(const std::vector<Placed>& texts, const QString& text)
{
    int n = 0;
    for (const Placed& p : texts)
        n += p.text == text ? 1 : 0;
    return n;
}

} // namespace quelvar::testing
