// A file format in the export menu: its settings dialog, its progress and its stored settings.
#pragma once

#include "export_filter.h"
#include "export_format.h"

#include <functional>

class QProgressDialog;

namespace quelvar::report {

/// What the user chose in a format's dialog.
struct ExportSettings {
    QString fileName;
    PageRange range;
    QVariantMap options;
};

class FileExportFilter final : public ExportFilter {
public:
    /// Shows the dialog over `parent` with `settings` filled in; false when the user cancels.
    using Ask = std::function<bool(const ExportFormat& format, ExportSettings& settings, QWidget* parent)>;
    /// Without `ask` the user answers the format's dialog (ExportDialog).
    explicit FileExportFilter(const ExportFormat& format, Ask ask = {});

    QString menuText() const override { return m_format.menuText(); }
    /// Asks, writes with a progress window, and keeps the folder and the options under
    /// "Export/<id>" in the context's settings. An unreadable page list or a failed write throws.
    bool run(const ExportContext& context) override;

private:
    const ExportFormat& m_format;
    Ask m_ask;
};

/// The options of `format` as the user chose them last, kept under "Export/<id>" in `settings`,
/// with the defaults for those never chosen.
QVariantMap storedExportOptions(const ExportFormat& format, QSettings& settings);

/// Makes `progress` window-modal, shown after half a second, following and cancelling `job`.
void followExport(QProgressDialog& progress, ExportJob& job);

/// The standard dialog: file name with a button to browse, pages, and the format's options.
bool askExportSettings(const ExportFormat& format, ExportSettings& settings, QWidget* parent);

} // namespace quelvar::report
