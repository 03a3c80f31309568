// Sales-record datasets for the export tests, read from an embedded Firebird table as the window
// reads them, and the helpers that look at written files.
#pragma once

#include "dataset.h"
#include "grid.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace quelvar::testing {

// The dataset holding one row per entry of `rows`, each the 21 values of the record as a SQL list.
std::unique_ptr<Dataset> salesRows(const QStringList& rows);
// `count` plain rows.
std::unique_ptr<Dataset> manyRows(int count);

// A grid over every field of the record, with every row selected.
grid::Grid salesGrid(const Dataset& data);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// The names in `dir`, hidden ones included.
QStringList entries(const QString& dir);

// Sets the default locale for the lifetime of the object.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale)
        : m_previous(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace quelvar::testing
