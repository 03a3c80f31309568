// CSV: one line per row of the sheet that the spreadsheet formats share, in the suite's code page,
// amounts as plain numbers.
#pragma once

#include "export_format.h"

namespace quelvar::report {

class CsvFormat final : public ExportFormat {
public:
    QString id() const override { return QStringLiteral("csv"); }
    QString menuText() const override { return QStringLiteral("Archivo CSV..."); }
    QString extension() const override { return QStringLiteral("csv"); }
    QString fileFilter() const override { return QStringLiteral("Archivos CSV (*.csv)"); }
    std::vector<ExportOption> options() const override;
    bool write(const ExportJob& job) const override;
};

} // namespace quelvar::report
