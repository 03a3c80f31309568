// The save-file dialog: Qt's, with a filter given in the suite's '|'-separated form.
#include "dialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace quelvar {

QStringList qtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString patterns = parts.value(i + 1).replace(u';', u' ').trimmed();
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        // A description that already shows its patterns would show them twice; Qt matches names
        // without regard to case, as Windows does.
        const QString shown = u'(' + patterns + u')';
        filters << (description.endsWith(shown, Qt::CaseInsensitive) ? description
                                                                     : description + u' ' + shown);
    }
    return filters;
}

std::optional<SaveChoice> QtDialogs::saveFile(const QString& filter, const QString& fileName, int filterIndex)
{
    QWidget* owner = QApplication::activeWindow();
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qtNameFilters(filter);
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    dialog.selectFile(fileName);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // As after a message box: without a window manager nobody hands the activation back.
    if (owner)
        owner->activateWindow();
    const QStringList chosen = dialog.selectedFiles();
    if (!accepted || chosen.isEmpty())
        return std::nullopt;
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    return SaveChoice { chosen.first(), index >= 0 ? int(index) + 1 : filterIndex };
}

bool SaveDialog::Execute(Dialogs& dialogs)
{
    const std::optional<SaveChoice> choice = dialogs.saveFile(Filter, FileName, FilterIndex);
    if (!choice)
        return false;
    FileName = choice->fileName;
    FilterIndex = choice->filterIndex;
    return true;
}

} // namespace quelvar
