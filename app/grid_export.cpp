// The file export of the window: select every row of the hidden grid, ask for a file, write it.
#include "grid_export.h"

#include "error.h"
#include "sales_report.h"
#include "tfresumen.h"

namespace quelvar {

namespace {

    QString asciiUpper(QString text)
    {
        for (QChar& c : text) {
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - u'a' + u'A');
        }
        return text;
    }

} // namespace

QString exportFilter()
{
    return QStringLiteral("Archivo texto (*.txt)|*.TXT|Valores separados por comas (*.csv)|*.CSV|"
                          "Archivo HTML (*.htm)|*.HTM|Texto con formato (*.rtf)|*.RTF|"
                          "Libro de Microsoft Excel (*.xls)|*.XLS");
}

QString exportFileName(const QString& chosen, const QString& extension)
{
    if (asciiUpper(chosen.right(3)) == asciiUpper(extension))
        return chosen;
    return chosen + u'.' + extension.toLower();
}

void TfResumen::seleccionartodo()
{
    if (DBGridEh1.canSelectAll())
        DBGridEh1.selectAll();
}

void TfResumen::guardarseleccion()
{
    SaveDialog1.FileName = exportFileBaseName();
    if (!SaveDialog1.Execute(m_dialogs))
        return;
    // The filter's entries are the kinds in their order.
    const std::vector<GridExportKind>& kinds = gridExportKinds();
    const int index = SaveDialog1.FilterIndex;
    if (index < 1 || index > int(kinds.size()))
        throw Error(QStringLiteral("El tipo de archivo %1 no existe").arg(index));
    const GridExportKind& kind = kinds[std::size_t(index - 1)];
    grid::save(DBGridEh1, kind.kind, exportFileName(SaveDialog1.FileName, kind.extension), QLocale());
}

} // namespace quelvar
