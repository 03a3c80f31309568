// libFuzzer target for the short-date parser: any text is a date or the "not a valid date" error,
// and a date read is written back in the same format and reads again to itself.
#include "dates.h"
#include "error.h"

#include <cstdint>
#include <cstdlib>

using namespace quelvar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QLocale locales[] = {
        QLocale(QLocale::Spanish, QLocale::Colombia),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::German, QLocale::Germany),
    };
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QLocale& locale : locales) {
        QDate date;
        try {
            date = parseShortDate(text, locale);
        } catch (const Error&) {
            continue;
        }
        if (!date.isValid() || parseShortDate(formatShortDate(date, locale), locale) != date)
            std::abort();
    }
    return 0;
}
