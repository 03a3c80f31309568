/*
 * Creates a demo company database file from scratch. createCompanyDatabase checks the row count
 * and the period, makes the folder, deletes any old file and creates the database. fill then runs
 * schema.sql, the catalog inserts grouped by executeBlocks, one block from generate.sql that makes
 * the sales inside the engine, and finally keys.sql, procedures.sql and grants.sql in that order.
 * generate.sql gets its {{...}} marks replaced by numbers and CASE or IIF expressions built from
 * the same catalog that is inserted. Any failure while filling detaches and deletes the file.
 */
#include "company_database.h"

#include "ansi.h"
#include "catalog.h"
#include "error.h"
#include "firebird.h"
#include "sql_script.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quelvar::demo {

namespace {
    // Beyond this a document type could run out of numbering series that fit a four-character prefix.
    constexpr int kMaxRows = 10'000'000;

    QString text(const char16_t* s) { return QString::fromUtf16(s); }

    // CASE expressions that turn a draw R in [0, 100) into a choice weighted by percent shares.
    template <class Shares, class Value> QString weightedCase(const Shares& shares, Value value)
    {
        int bound = 0;
        int last = -1;
        int choices = 0;
        for (int i = 0; i < int(std::size(shares)); ++i) {
            if (shares[i] > 0) {
                last = i;
                ++choices;
            }
        }
        // Only positive shares are choices. With a single choice the value is a constant and no
        // CASE is written: shares {0,100,0} give type id 2.
        if (choices == 1)
            return QString::number(value(last));
        QString sql = QStringLiteral("CASE");
        // The last positive share becomes the ELSE, so its bound is never written. {20,20,60}
        // gives "CASE WHEN R < 20 THEN 1 WHEN R < 40 THEN 2 ELSE 3 END".
        for (int i = 0; i < last; ++i) {
            if (shares[i] == 0)
                continue;
            bound += shares[i];
            sql += QStringLiteral(" WHEN R < %1 THEN %2").arg(bound).arg(value(i));
        }
        return sql + QStringLiteral(" ELSE %1 END").arg(value(last));
    }

    // The price of product PRODUCTO in [first, last], as a balanced tree of IIFs: it is looked up
    // for every order line, and a flat CASE would compare half the products each time.
    QString priceTree(std::span<const Product> list, int first, int last)
    {
        // Products are numbered from 1, so product n's price is list[n - 1].
        if (first == last)
            return QString::number(list[first - 1].priceCents);
        const int middle = (first + last) / 2;
        // Three products give IIF(PRODUCTO <= 2, IIF(PRODUCTO <= 1, p1, p2), p3).
        return QStringLiteral("IIF(PRODUCTO <= %1, %2, %3)")
            .arg(middle)
            .arg(priceTree(list, first, middle), priceTree(list, middle + 1, last));
    }

    QString generationBlock(
        const CompanyOptions& options, QDate first, QDate last, const std::vector<Customer>& clients)
    {
        const auto channelList = channels();
        const auto typeList = documentTypes();
        const auto productList = products();

        std::vector<int> channelShares;
        for (const Channel& c : channelList)
            channelShares.push_back(c.share);
        const QString channel = weightedCase(channelShares, [&](int i) { return channelList[i].code; });

        // Both expressions are CASE on CANAL with one branch per channel code; each TIPO branch is
        // a weighted choice over that channel's typeShares.
        QString type = QStringLiteral("CASE CANAL");
        QString maxQuantity = QStringLiteral("CASE CANAL");
        for (const Channel& c : channelList) {
            type += QStringLiteral(" WHEN %1 THEN ").arg(c.code)
                + weightedCase(c.typeShares, [&](int i) { return typeList[i].id; });
            maxQuantity += QStringLiteral(" WHEN %1 THEN %2").arg(c.code).arg(c.maxQuantity);
        }
        type += QStringLiteral(" END");
        maxQuantity += QStringLiteral(" END");

        QString prefix = QStringLiteral("CASE TIPO");
        for (const DocumentType& t : typeList)
            prefix += QStringLiteral(" WHEN %1 THEN %2").arg(t.id).arg(sqlText(text(t.prefix)));
        prefix += QStringLiteral(" END");

        const QString price = priceTree(productList, 1, int(productList.size()));

        // The ids of withholding agents become a comma-separated list for generate.sql.
        QStringList agents;
        for (const Customer& c : clients) {
            if (c.withholdingAgent)
                agents.append(QString::number(c.id));
        }

        QString sql = scriptText(QStringLiteral("generate.sql"));
        const std::pair<const char16_t*, QString> marks[] = {
            { u"{{SEMILLA}}", QString::number(options.seed & 0x7FFFFFFFu) },
            { u"{{FILAS}}", QString::number(options.rows) },
            { u"{{DIAS}}", QString::number(first.daysTo(last) + 1) },
            { u"{{DESDE}}", first.toString(Qt::ISODate) },
            { u"{{CANAL}}", channel },
            { u"{{TIPO}}", type },
            { u"{{CANTIDAD_MAXIMA}}", maxQuantity },
            { u"{{PREFIJO}}", prefix },
            { u"{{PRODUCTOS}}", QString::number(productList.size()) },
            { u"{{PRECIO}}", price },
            { u"{{CLIENTES}}", QString::number(clients.size()) },
            { u"{{RETENEDORES}}", agents.join(u", ") },
        };
        for (const auto& [mark, value] : marks)
            sql.replace(QString::fromUtf16(mark), value);
        // Every mark must have been replaced; only debug builds check this.
        Q_ASSERT(!sql.contains(u"{{"));
        return sql;
    }

    QStringList catalogInserts(const CompanyOptions& options, const std::vector<Customer>& clients)
    {
        QStringList inserts;
        for (const Channel& c : channels()) {
            inserts.append(QStringLiteral("INSERT INTO CANALES (CODCAN, NOMCAN) VALUES (%1, %2)")
                               .arg(c.code)
                               .arg(sqlText(text(c.name))));
        }
        for (const DocumentType& t : documentTypes()) {
            inserts.append(
                QStringLiteral("INSERT INTO TIPOS_DOCUMENTO (IDTIPO, PREFIJO, NOMTIPO) VALUES (%1, %2, %3)")
                    .arg(t.id)
                    .arg(sqlText(text(t.prefix)), sqlText(text(t.name))));
        }
        const auto productList = products();
        // The product id is its position plus one, the same numbering that priceTree and
        // {{PRODUCTOS}} rely on.
        for (int i = 0; i < int(productList.size()); ++i) {
            const Product& p = productList[i];
            inserts.append(QStringLiteral(
                "INSERT INTO PRODUCTOS (IDPRODUCTO, CODIGO, NOMBRE, PRECIO) VALUES (%1, %2, %3, %4)")
                               .arg(i + 1)
                               .arg(sqlText(text(p.code)), sqlText(text(p.name)))
                               .arg(QStringLiteral("%1.%2")
                                        .arg(p.priceCents / 100)
                                        .arg(p.priceCents % 100, 2, 10, QLatin1Char('0'))));
        }
        for (const Customer& c : clients) {
            inserts.append(QStringLiteral("INSERT INTO CLIENTES (IDCLIENTE, NIT, NOMBRE, CIUDAD, RETENEDOR) "
                                          "VALUES (%1, %2, %3, %4, %5)")
                               .arg(c.id)
                               .arg(sqlText(c.nit), sqlText(c.name), sqlText(c.city),
                                   c.withholdingAgent ? QStringLiteral("'S'") : QStringLiteral("'N'")));
        }

        std::vector<std::array<QString, 4>> settings;
        // The company name setting is written only when a name is given; the other settings always
        // are.
        if (!options.companyName.isEmpty())
            settings.push_back({ QStringLiteral("GENERAL"), QStringLiteral("GENERAL"),
                text(u"NOMBRE COMPAÑIA"), options.companyName });
        settings.push_back({ QStringLiteral("GENERAL"), QStringLiteral("GENERAL"), QStringLiteral("NIT"),
            nitWithCheckDigit(900000000 + options.seed % 100000000) });
        settings.push_back({ QStringLiteral("GENERAL"), QStringLiteral("GENERAL"), QStringLiteral("CIUDAD"),
            text(u"Bogotá D.C.") });
        settings.push_back({ QStringLiteral("FACTURACION"), QStringLiteral("IMPUESTOS"),
            QStringLiteral("PORCENTAJE IVA"), QStringLiteral("19") });
        for (const auto& [module, category, property, value] : settings) {
            inserts.append(QStringLiteral("INSERT INTO CONFIGURACION (CONF_MODULO, CONF_CATEGORIA, "
                                          "CONF_PROPIEDAD, CONF_VALOR) VALUES (%1, %2, %3, %4)")
                               .arg(sqlText(module), sqlText(category), sqlText(property), sqlText(value)));
        }
        return inserts;
    }

    void runScript(fb::Attachment& db, const QString& name)
    {
        for (const QString& statement : splitStatements(scriptText(name)))
            db.execute(toAnsi(statement));
    }

    void fill(fb::Attachment& db, const CompanyOptions& options, QDate first, QDate last)
    {
        const std::vector<Customer> clients = customers(options.seed);
        runScript(db, QStringLiteral("schema.sql"));
        for (const QString& block : executeBlocks(catalogInserts(options, clients)))
            db.execute(toAnsi(block));
        // With zero rows no sales are generated, but keys, procedures and grants are still
        // created.
        if (options.rows > 0)
            db.execute(toAnsi(generationBlock(options, first, last, clients)));
        // keys.sql runs only after all rows are in.
        runScript(db, QStringLiteral("keys.sql"));
        runScript(db, QStringLiteral("procedures.sql"));
        runScript(db, QStringLiteral("grants.sql"));
    }
} // namespace

QDate defaultFirstDate(QDate today)
{
    // The first day of the month two months before today's, so with defaultLastDate the period
    // spans three whole months.
    const QDate month(today.year(), today.month(), 1);
    return month.addMonths(-2);
}

// The last day of today's month.
QDate defaultLastDate(QDate today) { return QDate(today.year(), today.month(), today.daysInMonth()); }

void createCompanyDatabase(const QString& fdbPath, const CompanyOptions& options)
{
    // The row count must lie in [0, kMaxRows].
    if (options.rows < 0 || options.rows > kMaxRows)
        throw Error(QStringLiteral("El número de documentos debe estar entre 0 y %1, no %2")
                        .arg(kMaxRows)
                        .arg(options.rows));
    // today is needed only when a bound is null; a null bound means the default.
    if ((options.firstDate.isNull() || options.lastDate.isNull()) && !options.today.isValid())
        throw Error(QStringLiteral("Falta la fecha de hoy para fijar el periodo de las ventas"));
    const QDate first = options.firstDate.isNull() ? defaultFirstDate(options.today) : options.firstDate;
    const QDate last = options.lastDate.isNull() ? defaultLastDate(options.today) : options.lastDate;
    // A non-null but invalid date from the caller, or a reversed period, is rejected here.
    if (!first.isValid() || !last.isValid() || first > last)
        throw Error(QStringLiteral("El periodo de las ventas no es válido"));

    const QFileInfo info(fdbPath);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(
            QStringLiteral("No se pudo crear la carpeta ") + QDir::toNativeSeparators(info.absolutePath()));
    QFile old(info.absoluteFilePath());
    // Any earlier file is deleted so that create starts on a new file; a file that cannot be
    // deleted stops the run.
    if (old.exists() && !old.remove())
        throw Error(QStringLiteral("No se pudo borrar la base de datos anterior ")
            + QDir::toNativeSeparators(old.fileName()) + QStringLiteral(": ") + old.errorString());

    // The engine takes the file name in the file system's own encoding.
    const QByteArray location = QFile::encodeName(info.absoluteFilePath());
    fb::Attachment db = fb::Attachment::create(location, "SYSDBA", {}, fb::Attachment::Writes::Buffered);
    try {
        fill(db, options, first, last);
        db.detach();
    } catch (...) {
        // A half-filled database would pass for a demo company; none at all is plainly missing.
        db.detach();
        // The file is deleted only after detaching, then the original exception is rethrown.
        QFile::remove(info.absoluteFilePath());
        throw;
    }
}

} // namespace quelvar::demo
