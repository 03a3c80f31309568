// The file export of the window: select every row of the hidden grid, ask for a file, write it.
#include "grid_export.h"

#include "error.h"
#include "tfresumen.h"

#include <array>

namespace quelvar {

namespace {

    struct ExportKind {
        const char16_t* extension;
        grid::FileKind kind;
    };

    // By filter index: the extension that the file name must end in, and what is written.
    constexpr std::array<ExportKind, 5> kKinds { {
        { u"txt", grid::FileKind::Text },
        { u"csv", grid::FileKind::Csv },
        { u"htm", grid::FileKind::Html },
        { u"rtf", grid::FileKind::Rtf },
        { u"xls", grid::FileKind::Excel },
    } };

    QString asciiUpper(QString text)
    {
        for (QChar& c : text) {
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - u'a' + u'A');
        }
        return text;
    }

} // namespace

QStringList exportGridFields()
{
    QStringList names;
    for (const FieldDef& f : salesRecordFields())
        names << f.name;
    return names;
}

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
    SaveDialog1.FileName = QStringLiteral("VtasxVNDG");
    if (!SaveDialog1.Execute(m_dialogs))
        return;
    const int index = SaveDialog1.FilterIndex;
    if (index < 1 || index > int(kKinds.size()))
        throw Error(QStringLiteral("El tipo de archivo %1 no existe").arg(index));
    const ExportKind& kind = kKinds[std::size_t(index - 1)];
    grid::save(DBGridEh1, kind.kind, exportFileName(SaveDialog1.FileName, QString::fromUtf16(kind.extension)),
        QLocale());
}

} // namespace quelvar
