// The registry of file formats, in the order of the preview's export menu.
#include "export_format.h"
#include "pdf_format.h"

namespace quelvar::report {

const std::vector<const ExportFormat*>& exportFormats()
{
    static const PdfFormat pdf;
    static const std::vector<const ExportFormat*> formats { &pdf };
    return formats;
}

} // namespace quelvar::report
