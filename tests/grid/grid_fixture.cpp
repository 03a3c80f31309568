/*
 * Builds the export tests' datasets from an embedded Firebird database that is created once per
 * process in a temporary folder and holds one table, `ventas`, with a `pos` column followed by the
 * 21 sales-record columns. `salesRows` and `manyRows` empty that table, fill it by SQL, and reopen
 * it through the module's `Quelvar` connection. Because both write to the same table, each call
 * replaces the rows of the call before it. The file helpers report failures through gtest rather
 * than returning status.
 */
#include "grid_fixture.h"

#include "ansi.h"
#include "connection.h"
#include "firebird.h"
#include "sales_query.h"
#include "tfdm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quelvar::testing {

namespace {

    // One database for the whole test program; each dataset refills its table.
    struct Database {
        Database()
        {
            // The database file lives inside `dir`, which is declared before `path` and `fdm`, so
            // the folder exists for as long as the struct.
            path = dir.filePath(QStringLiteral("ventas.fdb"));
            fb::Attachment db
                = fb::Attachment::create(toAnsi(path), "SYSDBA", {}, fb::Attachment::Writes::Buffered);
            // `pos` comes first and is filled with each row's index, then the 21 record columns in
            // the order the callers' value lists follow: 22 columns in all.
            db.execute("create table ventas (pos integer, codcan integer, nomcan varchar(60), "
                       "nomtipo varchar(50), prefijo varchar(4), numero varchar(6), nit varchar(20), "
                       "nombre varchar(60), id integer, fecdoc date, cantidad integer, "
                       "subtotal numeric(15,2), dto numeric(15,2), adicional numeric(15,2), "
                       "consumo numeric(15,2), iva numeric(15,2), extra numeric(15,2), "
                       "total numeric(15,2), rtfte numeric(15,2), rtiva numeric(15,2), "
                       "rtica numeric(15,2), neto numeric(15,2))");
            // The creating attachment is closed here, and later statements go through the module's
            // connection, which only learns the file's path on the next line.
            db.detach();
            fdm.Quelvar.params().setValue(QStringLiteral("Database"), path);
        }
        QTemporaryDir dir;
        QString path;
        Tfdm fdm;
    };

    Database& database()
    {
        // A function-local static is created on the first `salesRows` or `manyRows` call and kept
        // until the program ends.
        static Database db;
        return db;
    }

    std::unique_ptr<Dataset> openAll()
    {
        auto sales = std::make_unique<Dataset>(salesRecordFields());
        // Ordering by `pos` keeps the dataset's rows in the order of the list given to
        // `salesRows`.
        sales->setCommandText(QStringLiteral("select * from ventas order by pos"));
        sales->open(database().fdm.Quelvar);
        return sales;
    }

} // namespace

std::unique_ptr<Dataset> salesRows(const QStringList& rows)
{
    fb::Attachment& db = database().fdm.Quelvar.attachment();
    // Emptying the table first keeps rows from an earlier call out of this dataset.
    db.execute("delete from ventas");
    for (qsizetype i = 0; i < rows.size(); ++i)
        db.execute(toAnsi(QStringLiteral("insert into ventas values (%1, %2)").arg(i).arg(rows[i])));
    return openAll();
}

std::unique_ptr<Dataset> manyRows(int count)
{
    fb::Attachment& db = database().fdm.Quelvar.attachment();
    db.execute("delete from ventas");
    // One server-side block inserts every row in a loop, so `pos` and `id` run from 1 to `count`;
    // with `count` 3 they take the values 1, 2 and 3.
    db.execute(toAnsi(QStringLiteral(
        "execute block as declare n integer = 0; begin while (n < %1) do begin n = n + 1; "
        "insert into ventas values (:n, 1, 'Canal', 'Factura', 'FV', '1', '900', 'Cliente', :n, "
        "date '2011-05-02', 1, 10.5, 0, 0, 0, 2, 0, 12.5, 0, 0, 0, 12.5); end end")
                          .arg(count)));
    return openAll();
}

grid::Grid salesGrid(const Dataset& data)
{
    QStringList fields;
    for (const FieldDef& f : salesRecordFields())
        fields << f.name;
    grid::Grid g(QStringLiteral("DBGridEh1"), data, fields);
    g.selectAll();
    return g;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // EXPECT rather than ASSERT because this function returns a value: a failed open records a
    // test failure and the test goes on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT works here because the function returns void, but a failure returns only from
    // `writeFile`, not from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QStringList entries(const QString& dir)
{
    // `NoDotAndDotDot` drops "." and "..", so an empty folder gives an empty list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace quelvar::testing
