/*
 * Runs a file export from the preview. FileExportFilter::run starts from the last used folder and
 * the format's stored settings in QSettings, then asks for the file, pages and options through a
 * replaceable callback (askExportSettings by default). It then selects the pages, stores the
 * settings back and calls the format's writer under a window-modal progress dialog that
 * followExport connects to the job. Settings live under Export/<id>, and the folder under
 * ExportFolder is saved only after a successful write.
 */
#include "file_export_filter.h"

#include "error.h"
#include "prepared_report.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace quelvar::report {

namespace {

    const QString kFolderKey = QStringLiteral("ExportFolder");

    QString groupOf(const ExportFormat& format) { return QStringLiteral("Export/") + format.id(); }

    void storeOptions(const ExportFormat& format, const QVariantMap& options, QSettings& settings)
    {
        settings.beginGroup(groupOf(format));
        for (auto i = options.begin(); i != options.end(); ++i)
            settings.setValue(i.key(), i.value());
        settings.endGroup();
    }

    // Adds the extension only when the name has none: "informe" becomes "informe.csv", but
    // "informe.txt" is kept, and an empty name stays empty.
    QString withExtension(QString fileName, const QString& extension)
    {
        if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty())
            fileName += u'.' + extension;
        return fileName;
    }

} // namespace

// Reads only the keys the format declares, so stored keys it no longer has are ignored. Each value
// is converted to its option's kind, and a value missing from the settings takes the default.
QVariantMap storedExportOptions(const ExportFormat& format, QSettings& settings)
{
    QVariantMap options;
    settings.beginGroup(groupOf(format));
    for (const ExportOption& o : format.options()) {
        const QVariant v = settings.value(o.key, o.defaultValue);
        switch (o.kind) {
        case ExportOption::Kind::Flag:
            options.insert(o.key, v.toBool());
            break;
        case ExportOption::Kind::Text:
            options.insert(o.key, v.toString());
            break;
        case ExportOption::Kind::Choice: {
            // A stored index the format no longer has falls back to the default.
            const int i = v.toInt();
            // With 3 choices, a stored 5 or -1 gives the option's default index instead.
            options.insert(o.key, i >= 0 && i < o.choices.size() ? i : o.defaultValue.toInt());
            break;
        }
        }
    }
    settings.endGroup();
    return options;
}

FileExportFilter::FileExportFilter(const ExportFormat& format, Ask ask)
    : m_format(format)
    , m_ask(ask ? std::move(ask) : Ask(askExportSettings))
{
}

bool FileExportFilter::run(const ExportContext& context)
{
    const QString folder
        = context.settings
              .value(kFolderKey, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
              .toString();
    const QString name = context.reportName.isEmpty() ? QStringLiteral("reporte") : context.reportName;
    ExportSettings settings;
    settings.fileName = QDir(folder).filePath(name + u'.' + m_format.extension());
    settings.options = storedExportOptions(m_format, context.settings);
    // The callback may change every field of settings; false means the user cancelled, and nothing
    // is stored or written.
    if (!m_ask(m_format, settings, context.parent))
        return false;

    ExportJob job;
    job.report = &context.report;
    // selectPages throws on unreadable page text before any file is touched. An empty result comes
    // from a report without pages or a current page outside it.
    job.pages = selectPages(settings.range, context.report.pageCount(), context.currentPage);
    if (job.pages.empty())
        throw Error(QStringLiteral("El reporte no tiene páginas para exportar"));
    // Added again here because the file name can be typed in the dialog without the extension.
    job.fileName = withExtension(settings.fileName, m_format.extension());
    job.title = context.reportName;
    job.options = withDefaults(m_format, settings.options);
    // Stored before writing, so the choices are kept even when the write fails or is cancelled.
    storeOptions(m_format, job.options, context.settings);

    QProgressDialog progress(QStringLiteral("Exportando %1...").arg(QFileInfo(job.fileName).fileName()),
        QStringLiteral("Cancelar"), 0, int(job.pages.size()), context.parent);
    progress.setWindowTitle(QStringLiteral("Exportar"));
    progress.setAccessibleName(QStringLiteral("Progreso de la exportación"));
    // Must come before write(). The job's callback holds a reference to this local dialog, so the
    // job must not report progress after run() returns.
    followExport(progress, job);
    const bool written = m_format.write(job);
    progress.reset();
    // Only a completed export moves the remembered folder.
    if (written)
        context.settings.setValue(kFolderKey, QFileInfo(job.fileName).absolutePath());
    return written;
}

void followExport(QProgressDialog& progress, ExportJob& job)
{
    // Window-modal blocks only the parent window. With the 500 ms minimum duration, short exports
    // never show the dialog.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    job.progress = [&progress](int done, int total) {
        // The maximum is set again from each call's total, so it always matches the pages the
        // writer counts.
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    };
}

// Edits `settings` only when the dialog is accepted with a file name that is not blank.
// Cancelling, or leaving the name empty or all spaces, returns false and leaves `settings` as it
// was.
bool askExportSettings(const ExportFormat& format, ExportSettings& settings, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(
        QStringLiteral("Exportar: %1").arg(format.menuText().remove(QStringLiteral("..."))));
    dialog.setAccessibleName(dialog.windowTitle());
    auto* layout = new QVBoxLayout(&dialog);

    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(QStringLiteral("&Archivo:"), &dialog);
    auto* file = new QLineEdit(QDir::toNativeSeparators(settings.fileName), &dialog);
    file->setAccessibleName(QStringLiteral("Archivo"));
    file->setMinimumWidth(360);
    fileLabel->setBuddy(file);
    auto* browse = new QPushButton(QStringLiteral("E&xaminar..."), &dialog);
    browse->setAccessibleName(QStringLiteral("Examinar"));
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Guardar como"),
            QDir::fromNativeSeparators(file->text()), format.fileFilter(), nullptr,
            QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            file->setText(QDir::toNativeSeparators(withExtension(chosen, format.extension())));
    });
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);

    auto* pagesBox = new QGroupBox(QStringLiteral("Páginas"), &dialog);
    pagesBox->setAccessibleName(QStringLiteral("Páginas"));
    auto* pagesLayout = new QFormLayout(pagesBox);
    auto* all = new QRadioButton(QStringLiteral("&Todas"), pagesBox);
    auto* current = new QRadioButton(QStringLiteral("Página a&ctual"), pagesBox);
    auto* some = new QRadioButton(QStringLiteral("&Páginas:"), pagesBox);
    auto* pageList = new QLineEdit(settings.range.pages, pagesBox);
    all->setAccessibleName(QStringLiteral("Todas"));
    current->setAccessibleName(QStringLiteral("Página actual"));
    some->setAccessibleName(QStringLiteral("Páginas"));
    pageList->setAccessibleName(QStringLiteral("Lista de páginas"));
    pageList->setPlaceholderText(QStringLiteral("1-3,5"));
    auto* kinds = new QButtonGroup(pagesBox);
    // Each button's id is its PageRange::Kind value. That lets the stored kind check its button
    // here and lets checkedId() convert back after the dialog.
    kinds->addButton(all, int(PageRange::Kind::All));
    kinds->addButton(current, int(PageRange::Kind::Current));
    kinds->addButton(some, int(PageRange::Kind::Pages));
    kinds->button(int(settings.range.kind))->setChecked(true);
    pageList->setEnabled(some->isChecked());
    // Keeps the page list editable only while "Páginas" is chosen.
    QObject::connect(some, &QRadioButton::toggled, pageList, &QLineEdit::setEnabled);
    pagesLayout->addRow(all);
    pagesLayout->addRow(current);
    pagesLayout->addRow(some, pageList);
    layout->addWidget(pagesBox);

    const std::vector<ExportOption> options = format.options();
    // Parallel to `options` by index; the loop after exec() reads the editors back in the same
    // order.
    std::vector<QWidget*> editors;
    if (!options.empty()) {
        auto* optionsBox = new QGroupBox(QStringLiteral("Opciones"), &dialog);
        optionsBox->setAccessibleName(QStringLiteral("Opciones"));
        auto* form = new QFormLayout(optionsBox);
        for (const ExportOption& o : options) {
            // A value the settings lack shows the option's default.
            const QVariant value = settings.options.value(o.key, o.defaultValue);
            QWidget* editor = nullptr;
            switch (o.kind) {
            case ExportOption::Kind::Flag: {
                auto* box = new QCheckBox(o.label, optionsBox);
                box->setChecked(value.toBool());
                form->addRow(box);
                editor = box;
                break;
            }
            case ExportOption::Kind::Text: {
                auto* edit = new QLineEdit(value.toString(), optionsBox);
                form->addRow(o.label + u':', edit);
                editor = edit;
                break;
            }
            case ExportOption::Kind::Choice: {
                auto* combo = new QComboBox(optionsBox);
                combo->addItems(o.choices);
                combo->setCurrentIndex(value.toInt());
                form->addRow(o.label + u':', combo);
                editor = combo;
                break;
            }
            }
            editor->setAccessibleName(o.label);
            editors.push_back(editor);
        }
        layout->addWidget(optionsBox);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted || file->text().trimmed().isEmpty())
        return false;
    settings.fileName = QDir::fromNativeSeparators(file->text().trimmed());
    settings.range.kind = PageRange::Kind(kinds->checkedId());
    // The page text is kept even when another kind is chosen; selectPages reads it only for Pages.
    settings.range.pages = pageList->text();
    for (std::size_t i = 0; i < options.size(); ++i) {
        const ExportOption& o = options[i];
        // The editor's widget type tells which kind of value to read back.
        if (auto* box = qobject_cast<QCheckBox*>(editors[i]))
            settings.options.insert(o.key, box->isChecked());
        else if (auto* edit = qobject_cast<QLineEdit*>(editors[i]))
            settings.options.insert(o.key, edit->text());
        else if (auto* combo = qobject_cast<QComboBox*>(editors[i]))
            settings.options.insert(o.key, combo->currentIndex());
    }
    return true;
}

} // namespace quelvar::report
