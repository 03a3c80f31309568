// PDF through the painter, fonts embedded.
#pragma once

#include "export_format.h"

namespace quelvar::report {

// Offers PDF export under the id and extension pdf. The menu and file-dialog texts are the Spanish
// strings shown to the user.
class PdfFormat final : public ExportFormat {
public:
    QString id() const override { return QStringLiteral("pdf"); }
    QString menuText() const override { return QStringLiteral("Archivo PDF..."); }
    QString extension() const override { return QStringLiteral("pdf"); }
    QString fileFilter() const override { return QStringLiteral("Archivos PDF (*.pdf)"); }
    // PdfFormat does not override options(), so the export offers whatever options ExportFormat
    // provides by default.
    bool write(const ExportJob& job) const override;
};

} // namespace quelvar::report
