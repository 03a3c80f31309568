/*
 * Writes a job's pages to PDF by passing its title, page list and progress callback to writePdf,
 * whose result becomes the export's result.
 */
#include "pdf_format.h"

#include "pdf.h"

namespace quelvar::report {

bool PdfFormat::write(const ExportJob& job) const
{
    PdfOptions options;
    options.title = job.title;
    options.pages = job.pages;
    if (job.progress)
        options.progress = [&job](qint64 done, qint64 total) { return job.progress(int(done), int(total)); };
    return writePdf(*job.report, job.fileName, options);
}

} // namespace quelvar::report
