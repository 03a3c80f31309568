// The display texts of a grid's cells as Windows-1252 bytes, made without a QString per cell so
// that a million rows export in a fraction of the time it took to fetch them.
#pragma once

#include "dataset.h"

#include <QByteArray>
#include <QLocale>
#include <array>
#include <limits>
#include <string>

namespace quelvar::grid {

class CellTexts {
public:
    CellTexts(const Dataset& dataset, const QLocale& locale);

    // Replaces `out` with the text of the field, the same bytes as toAnsi(displayText(...)). A
    // string reused from cell to cell keeps its capacity, so most cells allocate nothing.
    void text(qsizetype row, int field, std::string& out);

private:
    void appendGrouped(std::string& out, quint64 magnitude, bool negative, int decimals);

    const Dataset& m_dataset;
    QLocale m_locale;
    std::string m_group;
    std::string m_point;
    std::string m_minus;
    // Dates repeat from row to row; a small cache keyed by day saves formatting them again.
    struct CachedDate {
        qint64 day = std::numeric_limits<qint64>::min();
        std::string text;
    };
    std::array<CachedDate, 512> m_dates;
};

} // namespace quelvar::grid
