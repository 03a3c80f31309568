// The listing every export test writes, and the programs that read the files back.
#pragma once

#include "dataset.h"
#include "export_format.h"
#include "prepared_report.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quelvar::testing {

/// Two channels over three pages with a client "Muñoz Peña Ñ" on the first page; the grand total
/// of TOTAL is kGrandTotal ("1.234.567,89" as the listing prints it in es_CO).
struct ExportListing {
    static constexpr double kGrandTotal = 1234567.89;
    static constexpr const char* kGrandTotalText = "1.234.567,89";
    static constexpr const char* kClient = "Muñoz Peña Ñ";
    static constexpr const char* kChannels[2] = { "Almacén Centro", "Tienda Norte" };
    std::unique_ptr<Dataset> sales;
    report::PreparedReport report;
};
/// `rows` rows (at least 3); 60 rows make three pages.
const ExportListing& exportListing(int rows = 60);

/// A job over all pages of the listing into `fileName`, options at their defaults.
report::ExportJob exportJob(const report::ExportFormat& format, const QString& fileName, int rows = 60);

/// Runs a program and returns its standard output; empty when it cannot run.
QString runTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000);
/// Whether `program` is on the PATH.
bool haveTool(const QString& program);
/// LibreOffice headless converts `path` into `format` ("csv", "txt", "pdf"...) in `outDir` and
/// returns the converted file's path, or an empty string when it failed.
QString convertWithLibreOffice(const QString& path, const QString& format, const QString& outDir);
/// "ventas.<extension>" in `dir`, already holding "lo que había", for checking that a failed export
/// leaves it alone; empty when it could not be written.
QString existingTarget(const QString& dir, const report::ExportFormat& format);
/// The bytes of a file, for checking that a failed export left it alone.
QByteArray fileBytes(const QString& path);

} // namespace quelvar::testing
