// RTF: each page of the report a page of the document, its texts in text boxes placed on the
// page as the preview shows them, its lines and fills as drawing shapes.
#pragma once

#include "export_format.h"

namespace quelvar::report {

class RtfFormat final : public ExportFormat {
public:
    QString id() const override { return QStringLiteral("rtf"); }
    QString menuText() const override { return QStringLiteral("Documento RTF..."); }
    QString extension() const override { return QStringLiteral("rtf"); }
    QString fileFilter() const override { return QStringLiteral("Documentos RTF (*.rtf)"); }
    std::vector<ExportOption> options() const override;
    bool write(const ExportJob& job) const override;
};

/// `text` as RTF text in the Windows-1252 document: characters beyond ASCII as \uN escapes
/// followed by their code-page byte for readers without Unicode, line breaks and tabs as
/// control words, other control characters dropped.
QByteArray rtfText(QStringView text);

} // namespace quelvar::report
