// Plain text: the texts of each page in reading order, one line of the page to a line.
#pragma once

#include "export_format.h"

namespace quelvar::report {

class TxtFormat final : public ExportFormat {
public:
    QString id() const override { return QStringLiteral("txt"); }
    QString menuText() const override { return QStringLiteral("Texto sin formato..."); }
    QString extension() const override { return QStringLiteral("txt"); }
    QString fileFilter() const override { return QStringLiteral("Archivos de texto (*.txt)"); }
    std::vector<ExportOption> options() const override;
    bool write(const ExportJob& job) const override;
};

} // namespace quelvar::report
