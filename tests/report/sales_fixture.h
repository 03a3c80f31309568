// Sales-record data sets for the report tests, read from an embedded Firebird database like the
// program reads them, so that the engine sees real field types and display formats.
#pragma once

#include "dataset.h"
#include "prepared_report.h"

#include <QDate>
#include <QString>
#include <memory>
#include <vector>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{ ";
    for (const QString& s : l)
        *os << '"' << s.toStdString() << "\" ";
    *os << "}";
}

namespace quelvar::testing {

struct Sale {
    int codcan = 1;
    QString nomcan = QStringLiteral("Almacén");
    QString nombre = QStringLiteral("Cliente");
    QString subtotal = QStringLiteral("100.00"); // SQL literals; "null" for none
    QString iva = QStringLiteral("19.00");
    QString total = QStringLiteral("119.00");
    int cantidad = 1;
    QString numero = QStringLiteral("000001");
    QDate fecdoc = QDate(2011, 5, 2);
    QString nomtipo = QStringLiteral("Factura de venta");
};

// The sales record holding `sales` in their order.
std::unique_ptr<Dataset> salesDataset(const std::vector<Sale>& sales);

// `count` rows numbered n = 1..count; `codcan` is a SQL expression of n.
std::unique_ptr<Dataset> generatedSales(int count, const QString& codcan);

// The texts of a prepared page with their boxes in millimetres, for finding what printed where.
struct Placed {
    QString text;
    double left, top, width, height; // mm from the paper's corner
    report::PageItem item; // a copy: the page is often a temporary
};
std::vector<Placed> textsOf(const report::PreparedPage& page);
// The first text equal to `text`, or nullptr.
const Placed* findText(const std::vector<Placed>& texts, const QString& text);
int countText(const std::vector<Placed>& texts, const QString& text);

} // namespace quelvar::testing
