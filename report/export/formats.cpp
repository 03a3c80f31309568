// The registry of file formats, in the order of the preview's export menu.
#include "csv_format.h"
#include "export_format.h"
#include "html_format.h"
#include "ods_format.h"
#include "odt_format.h"
#include "pdf_format.h"
#include "prn_format.h"
#include "rtf_format.h"
#include "txt_format.h"
#include "xlsx_format.h"
#include "xml_format.h"

namespace quelvar::report {

// The formats are function-local statics, built on the first call and kept until the program ends,
// so the pointers handed out stay valid for every caller.
const std::vector<const ExportFormat*>& exportFormats()
{
    static const OdtFormat odt;
    static const OdsFormat ods;
    static const PrnFormat prn;
    static const CsvFormat csv;
    static const TxtFormat txt;
    static const RtfFormat rtf;
    static const XmlFormat xml;
    static const XlsxFormat xlsx;
    static const HtmlFormat html;
    static const PdfFormat pdf;
    // This order is the order of the export menu and of the mail dialog's format list; adding a
    // format means adding both its static and its place here.
    static const std::vector<const ExportFormat*> formats { &odt, &ods, &prn, &csv, &txt, &rtf, &xml, &xlsx,
        &html, &pdf };
    return formats;
}

} // namespace quelvar::report
