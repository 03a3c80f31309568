// Excel workbook through libxlsxwriter in its constant-memory mode: the sheet's rows are written
// as the pages come, so memory does not grow with the page count.
#pragma once

#include "export_format.h"

namespace quelvar::report {

class XlsxFormat final : public ExportFormat {
public:
    QString id() const override { return QStringLiteral("xlsx"); }
    QString menuText() const override { return QStringLiteral("Libro de Excel..."); }
    QString extension() const override { return QStringLiteral("xlsx"); }
    QString fileFilter() const override { return QStringLiteral("Libros de Excel (*.xlsx)"); }
    std::vector<ExportOption> options() const override;
    bool write(const ExportJob& job) const override;
};

} // namespace quelvar::report
