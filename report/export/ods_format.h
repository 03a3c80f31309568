// OpenDocument spreadsheet: one sheet of typed cells placed by the layout's columns, in an ODF
// package whose content is written as the pages come.
#pragma once

#include "export_format.h"

namespace quelvar::report {

class OdsFormat final : public ExportFormat {
public:
    QString id() const override { return QStringLiteral("ods"); }
    QString menuText() const override { return QStringLiteral("Hoja de cálculo OpenDocument..."); }
    QString extension() const override { return QStringLiteral("ods"); }
    QString fileFilter() const override { return QStringLiteral("Hojas de cálculo OpenDocument (*.ods)"); }
    std::vector<ExportOption> options() const override;
    bool write(const ExportJob& job) const override;
};

} // namespace quelvar::report
