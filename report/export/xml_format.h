// Excel's XML table (SpreadsheetML 2003), which Excel and LibreOffice open: typed cells on one
// worksheet, written as the pages come.
#pragma once

#include "export_format.h"

namespace quelvar::report {

class XmlFormat final : public ExportFormat {
public:
    QString id() const override { return QStringLiteral("xml"); }
    QString menuText() const override { return QStringLiteral("Tabla XML de Excel..."); }
    QString extension() const override { return QStringLiteral("xml"); }
    QString fileFilter() const override { return QStringLiteral("Tablas XML de Excel (*.xml)"); }
    std::vector<ExportOption> options() const override;
    bool write(const ExportJob& job) const override;
};

} // namespace quelvar::report
