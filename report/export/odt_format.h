// OpenDocument text: each page of the report a page of the document, its texts in frames placed
// on the page as the preview shows them, its lines and fills as drawing shapes.
#pragma once

#include "export_format.h"

namespace quelvar::report {

class OdtFormat final : public ExportFormat {
public:
    QString id() const override { return QStringLiteral("odt"); }
    QString menuText() const override { return QStringLiteral("Documento OpenDocument..."); }
    QString extension() const override { return QStringLiteral("odt"); }
    QString fileFilter() const override { return QStringLiteral("Documentos OpenDocument (*.odt)"); }
    std::vector<ExportOption> options() const override;
    bool write(const ExportJob& job) const override;
};

} // namespace quelvar::report
