// The sales-by-channel query: its record, its command text and the configuration lookup's.
#pragma once

#include "dataset.h"

#include <QDate>
#include <optional>

namespace quelvar {

// The 21 fields of the sales-by-channel record, in their order.
std::vector<FieldDef> salesRecordFields();

// A channel code goes into the statement as it is, so it must be a whole number within 32 bits
// (an optional minus sign and digits); anything else throws Error naming the field and its text.
void checkChannelCode(const QString& fieldName, const QString& text);

// "select * from rep_ventas_canal(8,<desde>,<hasta>,'<ini>','<fin>', '<S|N>','N',0)", the dates in
// the user's short date format.
QString salesCommandText(const QString& desde, const QString& hasta, QDate start, QDate end, bool detail,
    const QLocale& locale = QLocale());

// The statement that reads one configuration value; quotes inside the keys are doubled.
QString configurationCommandText(const QString& module, const QString& category, const QString& property);

// Runs the lookup in `dataset` and returns the first row's first value (empty for a null), or
// nothing when no row matches. The dataset stays open with its rows.
std::optional<QString> lookupConfiguration(Dataset& dataset, Connection& connection, const QString& module,
    const QString& category, const QString& property);

} // namespace quelvar
