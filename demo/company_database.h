// A company database of the demo installation: the suite's tables, the listing procedure and
// generated sales.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>

namespace quelvar::demo {

struct CompanyOptions {
    int rows = 40; // sales documents, each with one to three order lines
    QString companyName; // the configuration's company name; empty leaves that row out
    std::uint32_t seed = 1; // the same seed gives the same data
    QDate today; // fixes the default span of dates
    QDate firstDate; // null: first day of the month two months before `today`
    QDate lastDate; // null: last day of `today`'s month
};

// The span of dates covered when the options leave it open: three whole months ending with the
// month of `today`.
QDate defaultFirstDate(QDate today);
QDate defaultLastDate(QDate today);

// Creates the database file `fdbPath` (an existing file is removed first) through the embedded
// engine and fills it. A failure throws Error or DatabaseError and leaves no file behind.
void createCompanyDatabase(const QString& fdbPath, const CompanyOptions& options);

} // namespace quelvar::demo
