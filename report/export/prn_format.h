// Text for a matrix printer: the pages on a grid of characters, a form feed between pages.
#pragma once

#include "export_format.h"

namespace quelvar::report {

class PrnFormat final : public ExportFormat {
public:
    QString id() const override { return QStringLiteral("prn"); }
    QString menuText() const override { return QStringLiteral("Texto para impresora matricial..."); }
    QString extension() const override { return QStringLiteral("prn"); }
    QString fileFilter() const override { return QStringLiteral("Texto para impresora (*.prn *.txt)"); }
    std::vector<ExportOption> options() const override;
    bool write(const ExportJob& job) const override;
};

} // namespace quelvar::report
