// HTML: one file with every page one after the other, each a sheet of the paper's size with its
// texts, lines and fills placed on it as the preview shows them; printing starts each on a new
// sheet.
#pragma once

#include "export_format.h"

namespace quelvar::report {

class HtmlFormat final : public ExportFormat {
public:
    QString id() const override { return QStringLiteral("html"); }
    QString menuText() const override { return QStringLiteral("Documento HTML..."); }
    QString extension() const override { return QStringLiteral("html"); }
    QString fileFilter() const override { return QStringLiteral("Páginas web (*.html *.htm)"); }
    std::vector<ExportOption> options() const override;
    bool write(const ExportJob& job) const override;
};

} // namespace quelvar::report
