// The file formats of the preview's export menu, written from the prepared report with no user
// interface, so that the preview, the e-mail attachment and the batch command share one writer
// per format.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace quelvar::report {

class PreparedReport;

/// The pages an export writes.
struct PageRange {
    enum class Kind { All, Current, Pages };
    Kind kind = Kind::All;
    QString pages; ///< Pages: numbers and ranges counted from 1, such as "1-3,5"
};

/// The chosen pages, counted from 0, ascending and each once. Throws Error with a Spanish message
/// when `range.pages` cannot be read or names a page the report does not have.
std::vector<int> selectPages(const PageRange& range, int pageCount, int currentPage);

/// One setting of a format: shown in its dialog, kept per user, given to the writer.
struct ExportOption {
    enum class Kind { Flag, Text, Choice };
    QString key;
    QString label; ///< Spanish; also the control's accessible name
    Kind kind = Kind::Flag;
    QVariant defaultValue; ///< Flag: bool; Text: QString; Choice: the index into `choices`
    QStringList choices;
};

/// One export: what to write, where, and how.
struct ExportJob {
    const PreparedReport* report = nullptr;
    std::vector<int> pages; ///< counted from 0, ascending
    QString fileName;
    QString title; ///< the report's name, for formats that keep a document title
    QVariantMap options; ///< by ExportOption::key, complete (see withDefaults)
    std::function<bool(int done, int total)> progress; ///< pages written so far; false cancels

    bool flag(const QString& key) const { return options.value(key).toBool(); }
    QString text(const QString& key) const { return options.value(key).toString(); }
    int choice(const QString& key) const { return options.value(key).toInt(); }
    /// Reports progress for the page at `index` of `pages`; false when the user cancelled.
    bool step(std::size_t index) const { return !progress || progress(int(index), int(pages.size())); }
};

class ExportFormat {
public:
    virtual ~ExportFormat() = default;
    /// Short name for the batch command and the settings group: "pdf", "odt"...
    virtual QString id() const = 0;
    /// The export menu's text, in Spanish: "Archivo PDF...".
    virtual QString menuText() const = 0;
    /// The file name extension without its dot.
    virtual QString extension() const = 0;
    /// The save dialog's filter: "Archivos PDF (*.pdf)".
    virtual QString fileFilter() const = 0;
    virtual std::vector<ExportOption> options() const { return {}; }
    /// Writes the job's pages to job.fileName through a temporary file beside it, which takes the
    /// name only when everything is written. Returns false when cancelled. On cancel and on
    /// failure (Error, Spanish message naming the file) no file is left behind and an existing
    /// file of that name keeps its bytes.
    virtual bool write(const ExportJob& job) const = 0;
};

/// `options` with every setting `format` has and `options` lacks set to its default.
QVariantMap withDefaults(const ExportFormat& format, QVariantMap options);

/// The ten file formats, in the order of the export menu.
const std::vector<const ExportFormat*>& exportFormats();
/// The format of that id, or nullptr.
const ExportFormat* findExportFormat(QStringView id);

} // namespace quelvar::report
