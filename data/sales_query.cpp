/*
 * Builds the SQL text for the sales-by-channel report and for one configuration lookup, and
 * describes the report's record. Channel codes are checked and then spliced into the statement as
 * they are. Dates and configuration keys go in as quoted literals. lookupConfiguration reuses the
 * caller's dataset and closes it before setting the new command.
 */
#include "sales_query.h"

#include "dates.h"
#include "error.h"

#include <QRegularExpression>

namespace quelvar {

namespace {
    // Doubling each single quote keeps the text one literal: a'b becomes 'a''b'.
    QString quoted(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; }

    FieldDef amount(const char16_t* name)
    {
        // Amount fields are decimals of scale 2 with size 0.
        return { QString::fromUtf16(name), FieldType::Decimal, 0, 2, true };
    }
    FieldDef text(const char16_t* name, int size)
    {
        return { QString::fromUtf16(name), FieldType::Text, size, 0, false };
    }
    FieldDef integer(const char16_t* name)
    {
        return { QString::fromUtf16(name), FieldType::Integer, 0, 0, false };
    }
} // namespace

std::vector<FieldDef> salesRecordFields()
{
    return {
        integer(u"CODCAN"),
        text(u"NOMCAN", 60),
        text(u"NOMTIPO", 50),
        text(u"PREFIJO", 4),
        text(u"NUMERO", 6),
        text(u"NIT", 20),
        text(u"NOMBRE", 60),
        integer(u"ID"),
        { QStringLiteral("FECDOC"), FieldType::Date, 0, 0, false },
        { QStringLiteral("CANTIDAD"), FieldType::Integer, 0, 0, true },
        amount(u"SUBTOTAL"),
        amount(u"DTO"),
        amount(u"ADICIONAL"),
        amount(u"CONSUMO"),
        amount(u"IVA"),
        amount(u"EXTRA"),
        amount(u"TOTAL"),
        amount(u"RTFTE"),
        amount(u"RTIVA"),
        amount(u"RTICA"),
        amount(u"NETO"),
    };
}

void checkChannelCode(const QString& fieldName, const QString& text)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]+$"));
    bool fits = false;
    // The pattern allows only a sign and digits, so spaces and a plus sign fail. toInt then
    // rejects anything beyond 32 bits: "2147483648" matches the pattern but leaves fits false.
    if (wholeNumber.match(text).hasMatch())
        text.toInt(&fits);
    if (!fits) {
        throw Error(QStringLiteral("El canal %1 debe ser un número entero entre -2147483648 y 2147483647; "
                                   "contiene \"%2\"")
                        .arg(fieldName, text));
    }
}

QString salesCommandText(
    const QString& desde, const QString& hasta, QDate start, QDate end, bool detail, const QLocale& locale)
{
    // desde and hasta go in unquoted and rely on checkChannelCode's rule. Codes 1 and 6 with
    // detail give "select * from rep_ventas_canal(8,1,6,'<start>','<end>', 'S','N',0)".
    return QStringLiteral("select * from rep_ventas_canal(8,") + desde + u',' + hasta + u','
        + quoted(formatShortDate(start, locale)) + u',' + quoted(formatShortDate(end, locale))
        + (detail ? QStringLiteral(", 'S','N',0)") : QStringLiteral(", 'N','N',0)"));
}

QString configurationCommandText(const QString& module, const QString& category, const QString& property)
{
    return QStringLiteral("select conf_valor from configuracion where conf_modulo = ") + quoted(module)
        + QStringLiteral(" and conf_categoria = ") + quoted(category)
        + QStringLiteral(" and conf_propiedad = ") + quoted(property);
}

std::optional<QString> lookupConfiguration(Dataset& dataset, Connection& connection, const QString& module,
    const QString& category, const QString& property)
{
    // Closing first drops the previous command's rows before the command text changes.
    dataset.close();
    dataset.setCommandText(configurationCommandText(module, category, property));
    dataset.open(connection);
    // No row gives an empty optional, unlike a row whose value is empty.
    if (dataset.rowCount() <= 0)
        return std::nullopt;
    // Only the first column of the first row is read; any further rows are ignored.
    return dataset.displayText(0, 0);
}

} // namespace quelvar
