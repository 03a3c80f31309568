// One run of the sales-by-channel report without any window: the connect, the query, the listing's
// template and texts, its preparation and the export of the rows. The parameters window and the
// batch command both run their reports through these, so the two cannot drift apart.
#pragma once

#include "dataset.h"
#include "engine.h"
#include "grid.h"
#include "report_component.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace quelvar {

class Connection;

// The installation directory: the registry value "Directorio" under the suite's key. Nothing when
// the key is missing (installationKeyMissing() says so), empty text when the value is. Throws Error
// when the value is not text.
std::optional<QString> registryInstallation();
QString installationKeyMissing();

// The channel range as the query gets it: an empty start becomes "0" and then an empty end
// "999999"; an empty end alone becomes the start, that one channel. Only empty texts are filled.
void fillChannelRange(QString& desde, QString& hasta);

// The first and the last day of the month of `day`: the dates a run covers unless told otherwise.
struct DateRange {
    QDate start;
    QDate end;
};
DateRange monthOf(QDate day);

// The company's database: the server entry, "/datos/", the company code and "/quelvar.fdb".
QString companyDatabase(const QString& server, const QString& company);

// Points `connection` at the company's database and opens it with the user's credentials. Throws
// DatabaseError with the client's text when the connect fails; the connection is closed then.
void connectCompany(Connection& connection, const QString& server, const QString& company,
    const QString& user, const QString& password);

struct SalesQuery {
    QString desde; // channel codes as given, filled by fillChannelRange
    QString hasta;
    QDate start;
    QDate end;
    bool detail = false;
};

// Closes `rows`, runs the call of rep_ventas_canal into it and returns the number of rows. Channel
// codes that are no whole numbers throw Error before the database sees them; database failures
// throw DatabaseError.
qsizetype querySales(
    Dataset& rows, Connection& connection, const SalesQuery& query, const QLocale& locale = QLocale());

// Where the configuration keeps the company's name.
struct ConfigurationKey {
    QString module;
    QString category;
    QString property;
};
ConfigurationKey companyNameKey();

// The listing template that `detail` chooses below the installation directory, named as the suite
// names it (backslashes: localFileName gives the name to open).
QString listingTemplate(const QString& installationDir, bool detail);

// The texts a run writes into the listing. `companyName` is asked only when the template has the
// object that shows it, since asking costs a query.
struct ListingTexts {
    std::function<QString()> companyName;
    QString title;
    QString user;
};
// Writes the company name, the title, "Impreso por:" and the user, and the version line into the
// objects "NomCia", "Tit", "Usuario" and "Version"; an object the template lacks is skipped.
void fillListing(report::ReportDefinition& definition, const ListingTexts& texts);

// The name under which templates refer to the rows.
QString listingDataName();

// The listing prepared over `data`: the rows under listingDataName().
report::PrepareResult prepareListing(const report::ReportDefinition& definition,
    const report::NamedDataset& data, const report::PrepareOptions& options);

// The listing's name for its exports: its template's file name without the extension, or `fallback`
// for a listing not read from a file.
QString listingName(const report::ReportComponent& component, const QString& fallback);

// The columns of the rows' export: every field of the sales record, in its order, titled by its name.
QStringList exportGridFields();
// The export grid's name, which some files keep, and the file name the export suggests.
QString exportGridName();
QString exportFileBaseName();

// The five file kinds of the rows' export, in the order the save dialog offers them.
struct GridExportKind {
    QString name; // txt, csv, html, rtf, xls
    QString extension; // what the window's file names end in
    grid::FileKind kind;
};
const std::vector<GridExportKind>& gridExportKinds();

} // namespace quelvar
