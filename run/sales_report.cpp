/*
 * Carries out the steps of a sales-by-channel run that need no window. These are locating the
 * installation through the registry, filling the channel range and computing the month's dates.
 * They also connect to the company database, run the sales query, and fill and prepare the listing
 * template. The remaining ones name the columns and file kinds of the row export. The functions
 * share no state; querySales expects a connection that connectCompany has opened, and fillListing
 * edits the definition that prepareListing later uses.
 */
#include "sales_report.h"

#include "connection.h"
#include "installation.h"
#include "registry.h"
#include "sales_query.h"

#include <QFileInfo>

namespace quelvar {

std::optional<QString> registryInstallation()
{
    const std::optional<RegistryKey> key = RegistryKey::open(
        RegistryKey::Root::LocalMachine, QStringLiteral("\\Software\\Dravon\\Quelvar2011"));
    if (!key)
        return std::nullopt;
    // A present key without the value gives empty text rather than nullopt, which keeps a missing
    // key apart from a missing value.
    return key->readString(QStringLiteral("Directorio")).value_or(QString());
}

QString installationKeyMissing()
{
    return QStringLiteral(
        "No se encontró la Clave HKEY_LOCAL_MACHINE\\Software\\Dravon\\Quelvar2011\\Directorio");
}

// Examples: ("", "") gives 0 to 999999, ("", "50") gives 0 to 50, and ("7", "") gives 7 to 7.
void fillChannelRange(QString& desde, QString& hasta)
{
    if (desde.isEmpty()) {
        desde = QStringLiteral("0");
        if (hasta.isEmpty())
            hasta = QStringLiteral("999999");
    } else if (hasta.isEmpty()) {
        hasta = desde;
    }
}

DateRange monthOf(QDate day)
{
    // daysInMonth follows leap years, so a leap-year February ends on day 29.
    return { QDate(day.year(), day.month(), 1), QDate(day.year(), day.month(), day.daysInMonth()) };
}

QString companyDatabase(const QString& server, const QString& company)
{
    return server + QStringLiteral("/datos/") + company + QStringLiteral("/quelvar.fdb");
}

void connectCompany(Connection& connection, const QString& server, const QString& company,
    const QString& user, const QString& password)
{
    // Closing first makes the new parameters apply even when a previous company's connection is
    // still open.
    connection.close();
    connection.params().setValue(QStringLiteral("Database"), companyDatabase(server, company));
    connection.params().setValue(QStringLiteral("User_Name"), user);
    connection.params().setValue(QStringLiteral("password"), password);
    connection.open();
}

qsizetype querySales(Dataset& rows, Connection& connection, const SalesQuery& query, const QLocale& locale)
{
    // Closed before the command text changes, so the new statement runs on a fresh open.
    rows.close();
    // The codes go into the statement as given, so only whole numbers may reach it.
    checkChannelCode(QStringLiteral("Desde"), query.desde);
    checkChannelCode(QStringLiteral("Hasta"), query.hasta);
    rows.setCommandText(
        salesCommandText(query.desde, query.hasta, query.start, query.end, query.detail, locale));
    rows.open(connection);
    return rows.rowCount();
}

ConfigurationKey companyNameKey()
{
    return { QStringLiteral("GENERAL"), QStringLiteral("GENERAL"), QStringLiteral("NOMBRE COMPAÑIA") };
}

QString listingTemplate(const QString& installationDir, bool detail)
{
    // detail picks the detail template; otherwise the plain listing.
    return installationFile(installationDir, detail ? relative::DetailTemplate : relative::ListingTemplate);
}

void fillListing(report::ReportDefinition& definition, const ListingTexts& texts)
{
    using report::findTextObject;
    // Every object is optional; the company-name callback runs only when NomCia exists, and a
    // missing callback leaves that object empty.
    if (report::ReportObject* object = findTextObject(definition, u"NomCia"))
        report::setText(*object, texts.companyName ? texts.companyName() : QString());
    if (report::ReportObject* object = findTextObject(definition, u"Tit"))
        report::setText(*object, texts.title);
    if (report::ReportObject* object = findTextObject(definition, u"Usuario"))
        report::setText(*object, QStringLiteral("Impreso por:") + texts.user);
    if (report::ReportObject* object = findTextObject(definition, u"Version"))
        report::setText(*object, QStringLiteral("QUELvar versión 2011"));
}

QString listingDataName() { return QStringLiteral("frxDBDataset1"); }

report::PrepareResult prepareListing(const report::ReportDefinition& definition,
    const report::NamedDataset& data, const report::PrepareOptions& options)
{
    // The listing is prepared over this single dataset.
    return report::prepareReport(definition, { data }, options);
}

QString listingName(const report::ReportComponent& component, const QString& fallback)
{
    // completeBaseName drops only the last extension, so a.b.ext gives a.b.
    return component.fileName().isEmpty() ? fallback : QFileInfo(component.fileName()).completeBaseName();
}

QStringList exportGridFields()
{
    QStringList names;
    // Column order follows the sales record's field order.
    for (const FieldDef& f : salesRecordFields())
        names << f.name;
    return names;
}

QString exportGridName() { return QStringLiteral("DBGridEh1"); }

QString exportFileBaseName() { return QStringLiteral("VtasxVNDG"); }

const std::vector<GridExportKind>& gridExportKinds()
{
    // Built once on first use; only the html entry's extension differs from its name.
    static const std::vector<GridExportKind> kinds {
        { QStringLiteral("txt"), QStringLiteral("txt"), grid::FileKind::Text },
        { QStringLiteral("csv"), QStringLiteral("csv"), grid::FileKind::Csv },
        { QStringLiteral("html"), QStringLiteral("htm"), grid::FileKind::Html },
        { QStringLiteral("rtf"), QStringLiteral("rtf"), grid::FileKind::Rtf },
        { QStringLiteral("xls"), QStringLiteral("xls"), grid::FileKind::Excel },
    };
    return kinds;
}

} // namespace quelvar
