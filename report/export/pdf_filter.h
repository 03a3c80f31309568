// The PDF entry of the preview's export menu.
#pragma once

#include "export_filter.h"

#include <functional>

namespace quelvar::report {

class PdfFilter final : public ExportFilter {
public:
    /// Asks where to write, given the suggested path; empty when the user cancels.
    using AskPath = std::function<QString(QWidget* parent, const QString& suggested)>;
    /// Without `askPath` the user picks the file in Qt's save dialog.
    explicit PdfFilter(AskPath askPath = {});
    QString menuText() const override;
    bool run(
        const PreparedReport& report, int currentPage, const QString& reportName, QWidget* parent) override;

private:
    AskPath m_askPath;
};

} // namespace quelvar::report
