// The sales-by-channel listing as the window stores it, and the installation's four templates.
#pragma once

#include "model.h"

namespace quelvar::report {

/// The listing the report component holds when the window is created: a landscape Letter page
/// with the title block, one group per adjacent run of a channel, grand totals and a page footer.
ReportDefinition salesListing();

/// The same listing with a column for the document type, so that order-detail rows stand out.
ReportDefinition salesListingWithDocumentType();

/// The sales as a table: one line per channel (code and name), one column per day of the month of
/// the document date, the sum of TOTAL in each cell, with channel, day and grand totals.
ReportDefinition salesByChannelAndDay();

/// Writes ventascanal.fr3, ventascanaldet.fr3, ventasvendgr.fr3 and ventascanalxdia.fr3 into
/// `folder` (created when missing), each only when it is not there yet. Throws Error when a file
/// cannot be written.
void writeListingTemplates(const QString& folder);

} // namespace quelvar::report
