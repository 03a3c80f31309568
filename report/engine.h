// The report engine: a definition and its data sets in, prepared pages out. It never shows
// anything; progress, cancellation and problems travel through its arguments and result.
#pragma once

#include "model.h"
#include "prepared_report.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <functional>
#include <vector>

namespace quelvar {
class Dataset;
}

namespace quelvar::report {

/// A data set under the name by which a definition refers to it ("frxDBDataset1").
struct NamedDataset {
    QString name;
    const Dataset* dataset = nullptr;
};

/// Called now and then with the rows done so far and all rows; returning false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct PrepareOptions {
    QLocale locale; ///< separators, dates and times of the printed texts
    QDateTime start; ///< printed by [<Date>] and [<Time>]; when not set, the moment preparation starts
    Progress progress;
    /// Pages beyond this many bytes go to a temporary file instead of memory.
    std::size_t memoryBudget = 8 * 1024 * 1024;
    /// When above 0, preparation stops between two rows once this many pages are done, so that
    /// they can be shown at once, and continuePreparation() does the rest.
    int firstPages = 0;
};

struct PrepareResult {
    /// When cancelled, the pages prepared until then; unfinished when PrepareOptions::firstPages
    /// stopped it early.
    PreparedReport report;
    QStringList problems; ///< one line per object or band whose texts could not be used
    bool cancelled = false;
    /// The problems as one text for one message; empty when there were none.
    QString message() const;
};

/// Prepares `definition` over `datasets`. Each data band prints once per row of its data set, in
/// the data set's order; a group starts wherever its condition's value differs from the row before,
/// so rows of one value that do not arrive together form groups of their own. A band that does not
/// fit in the rest of a page goes to the next one, after the page footer; nothing else is repeated
/// there. Totals are exact on the decimal values. An object whose expression cannot be used prints
/// its text unchanged and is named in the problems. The data sets must stay open and unchanged
/// while the result is in use. Throws Error only when the page file cannot be written or memory
/// runs out.
PrepareResult prepareReport(const ReportDefinition& definition, const std::vector<NamedDataset>& datasets,
    const PrepareOptions& options = {});

/// Goes on preparing a report that PrepareOptions::firstPages left unfinished, until `pages` more
/// pages are done (all the rest when 0), with the data sets and options it was started with.
/// Returns report.finished(); a cancelled preparation counts as finished, with the pages done.
/// Throws Error when the page file cannot be written or memory runs out, and again on every later
/// call.
bool continuePreparation(PreparedReport& report, int pages = 0);

} // namespace quelvar::report
