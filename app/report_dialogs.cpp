// The preview and the designer as the program shows them.
#include "dialogs.h"

#include "designer.h"
#include "engine.h"
#include "preview_window.h"

#include <QApplication>

namespace quelvar {

void QtDialogs::preview(
    report::ReportComponent& component, report::PreparedReport report, const report::PreviewHooks& hooks)
{
    // The owner is taken before the preview opens, so the same window gets the activation back
    // afterwards.
    QWidget* owner = QApplication::activeWindow();
    report::showPreview(component, std::move(report), hooks, owner);
    if (owner)
        owner->activateWindow();
}

bool QtDialogs::design(report::ReportComponent& component, const Dataset* data)
{
    QWidget* owner = QApplication::activeWindow();
    report::DesignerContext context;
    context.data = data;
    if (data) {
        // A preview from the designer shows the definition being edited, not the component's.
        context.preview = [&component, data](const report::ReportDefinition& definition) {
            report::ReportComponent shown;
            shown.definition = definition;
            shown.preview = component.preview;
            report::PrepareOptions options;
            options.locale = QLocale();
            // The designer's preview also prepares only the first two pages up front.
            options.firstPages = 2;
            report::PrepareResult result
                = report::prepareReport(definition, { { QStringLiteral("frxDBDataset1"), data } }, options);
            report::PreviewHooks hooks;
            hooks.reportName = QStringLiteral("Vista previa del diseño");
            // The owner here is the window active at that moment, which is the designer.
            report::showPreview(shown, std::move(result.report), hooks, QApplication::activeWindow());
        };
    }
    // Without data, the context has no preview callback.
    const bool changed = report::runDesigner(component, owner, context);
    if (owner)
        owner->activateWindow();
    return changed;
}

} // namespace quelvar
