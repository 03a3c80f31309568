// The window's report component RLista: loading and filling the listing, the preview and the designer.
#include "tfresumen.h"

#include "dialogs.h"
#include "export/file_export_filter.h"
#include "export/mail_filter.h"
#include "installation.h"
#include "listing.h"
#include "preview_window.h"
#include "sales_report.h"

#include <QCheckBox>
#include <QLineEdit>

namespace quelvar {

void TfResumen::createReportComponent()
{
    RLista.definition = report::salesListing();
    RLista.preview.buttons = report::PreviewButtons(0xFFF);
    RLista.preview.zoom = 1.0;
    RLista.preview.modal = true;
    RLista.preview.maximized = true;
    RLista.preview.settingsLocation = QStringLiteral("\\Software\\Fast Reports");
    // One file filter is added per format, in the order exportFormats gives. The mail filter goes
    // in right after "prn", and the menu follows this vector's order.
    for (const report::ExportFormat* format : report::exportFormats()) {
        m_exportFilters.push_back(std::make_unique<report::FileExportFilter>(*format));
        // E-mail is the menu's fourth entry, after the matrix-printer text.
        if (format->id() == u"prn")
            m_exportFilters.push_back(std::make_unique<report::MailExportFilter>());
    }
}

void TfResumen::prepararReporte()
{
    frxDBDataset1.dataset = &CRepcliente;
    // The template file depends on the detail checkbox, so it is loaded again on each run.
    const QString fileName = listingTemplate(diraplicacion(), ckdetalle->isChecked());
    // The template is loaded in both failure cases. Either one shows only a message, and the
    // preparation carries on.
    const report::LoadResult loaded = RLista.loadFromFile(localFileName(fileName));
    // Without its template the preview would open empty and nobody would know why.
    if (!loaded.fileExisted)
        m_dialogs.message(QStringLiteral("No se encontró la plantilla del reporte %1").arg(fileName));
    else if (!loaded.problems.isEmpty())
        m_dialogs.message(loaded.message(fileName));

    const auto companyName = [this] {
        const ConfigurationKey key = companyNameKey();
        return configuracion(key.module, key.category, key.property);
    };
    // The listing gets the company name as a callable, together with the current texts of the
    // title and user fields.
    fillListing(RLista.definition, { companyName, Tit->text(), Tusua->text() });
}

report::PreparedReport TfResumen::prepareFromData()
{
    report::PrepareOptions options;
    options.locale = QLocale();
    // The preview opens on the first pages and prepares the rest while they are looked at.
    options.firstPages = 2;
    // Reported problems only give a message; the report prepared so far is still returned.
    report::PrepareResult result = prepareListing(RLista.definition, frxDBDataset1, options);
    if (!result.problems.isEmpty())
        m_dialogs.message(result.message());
    return std::move(result.report);
}

void TfResumen::mostrarReporte()
{
    report::PreviewHooks hooks;
    hooks.reportName = listingName(RLista, windowTitle());
    for (const auto& filter : m_exportFilters)
        hooks.filters.push_back(filter.get());
    // The preview can prepare again through this hook, which reads RLista.definition as it stands
    // at that moment.
    hooks.prepare = [this] { return prepareFromData(); };
    // Editing from the preview opens the designer bound to CRepcliente and returns whether the
    // definition changed.
    hooks.edit = [this](QWidget*) { return m_dialogs.design(RLista, &CRepcliente); };
    // The first preparation runs before the preview opens, so a problem message shows ahead of the
    // preview.
    m_dialogs.preview(RLista, prepareFromData(), hooks);
}

// This loads the design template rather than the listing template. Unlike prepararReporte, it
// shows a message only for reported problems.
void TfResumen::SpeedButton5Click(QObject*)
{
    const QString fileName = installationFile(diraplicacion(), relative::DesignTemplate);
    const report::LoadResult loaded = RLista.loadFromFile(localFileName(fileName));
    if (!loaded.problems.isEmpty())
        m_dialogs.message(loaded.message(fileName));
    // Data is bound only while CRepcliente is active; without it, the designer offers no preview
    // of the definition.
    m_dialogs.design(RLista, CRepcliente.isActive() ? &CRepcliente : nullptr);
}

} // namespace quelvar
