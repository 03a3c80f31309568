/*
 * Tests the text the report sends to the database. This covers the sales procedure call with its
 * dates in the user's short date format, and the check on channel codes. It also covers the
 * configuration query with quoted keys and the two number formats used for amounts.
 */
#include "error.h"
#include "formats.h"
#include "sales_query.h"

#include <gtest/gtest.h>

using namespace quelvar;

namespace {

struct CommandCase {
    const char* locale;
    const char* desde;
    const char* hasta;
    // True puts 'S' in the detail argument and false puts 'N'.
    bool detail;
    const char* expected;
};

TEST(SalesCommandText, FollowsTheUsersShortDateFormat)
{
    // Day and month order follow each locale's short format, the channel codes go in exactly as
    // given, and the remaining arguments are fixed.
    const CommandCase cases[] = {
        { "en_GB", "5", "5", false,
            "select * from rep_ventas_canal(8,5,5,'01/05/2011','31/05/2011', 'N','N',0)" },
        { "en_GB", "0", "999999", true,
            "select * from rep_ventas_canal(8,0,999999,'01/05/2011','31/05/2011', 'S','N',0)" },
        { "ja_JP", "-3", "7", false,
            "select * from rep_ventas_canal(8,-3,7,'2011/05/01','2011/05/31', 'N','N',0)" },
        // A two-digit year is widened so the century is never lost.
        { "es_CO", "9", "3", false,
            "select * from rep_ventas_canal(8,9,3,'1/05/2011','31/05/2011', 'N','N',0)" },
        { "en_US", "1", "2", false,
            "select * from rep_ventas_canal(8,1,2,'5/1/2011','5/31/2011', 'N','N',0)" },
    };
    for (const CommandCase& c : cases) {
        EXPECT_EQ(
            salesCommandText(QString::fromLatin1(c.desde), QString::fromLatin1(c.hasta), QDate(2011, 5, 1),
                QDate(2011, 5, 31), c.detail, QLocale(QString::fromLatin1(c.locale))),
            QString::fromLatin1(c.expected))
            << c.locale;
    }
}

TEST(SalesCommandText, FollowsTheDefaultLocale)
{
    // The overload without a locale uses the default one; the default is reset right after the
    // call so other tests see the C locale again.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const QString text = salesCommandText("1", "2", QDate(2011, 5, 1), QDate(2011, 5, 2), false);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(text, "select * from rep_ventas_canal(8,1,2,'01/05/2011','02/05/2011', 'N','N',0)");
}

TEST(CheckChannelCode, AcceptsOnlyWholeNumbersWithin32Bits)
{
    // Leading zeros and both ends of the 32-bit range pass.
    for (const char* good : { "0", "999999", "-15", "2147483647", "-2147483648", "007" })
        EXPECT_NO_THROW(checkChannelCode("Desde", QString::fromLatin1(good))) << good;
    // Blanks, a plus sign, decimals, a full-width digit, trailing text and values one past either
    // end all fail.
    for (const char* bad : { "", " ", " 5", "5 ", "abc", "5'", "1) union select 1", "2147483648",
             "-2147483649", "+5", "1.5", "１" }) {
        try {
            checkChannelCode("Hasta", QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const Error& e) {
            // The error names the field and quotes the rejected text.
            EXPECT_TRUE(e.message().contains("Hasta")) << e.what();
            EXPECT_TRUE(e.message().contains(u'"' + QString::fromUtf8(bad) + u'"')) << e.what();
        }
    }
}

TEST(ConfigurationCommandText, DoublesQuotesInsideTheKeys)
{
    EXPECT_EQ(configurationCommandText("GENERAL", "GENERAL", QStringLiteral("NOMBRE COMPAÑIA")),
        QStringLiteral("select conf_valor from configuracion where conf_modulo = 'GENERAL' and "
                       "conf_categoria = 'GENERAL' and conf_propiedad = 'NOMBRE COMPAÑIA'"));
    // A quote inside a key is doubled, so it cannot end the SQL literal.
    EXPECT_EQ(configurationCommandText("A'B", "C", "D"),
        "select conf_valor from configuracion where conf_modulo = 'A''B' and conf_categoria = 'C' and "
        "conf_propiedad = 'D'");
}

TEST(FormatTwoDecimals, AmountFormatUnderTwoLocales)
{
    struct Case {
        qint64 scaled;
        int scale;
        bool leadingZero;
        const char* enUs;
        const char* esCo;
    };
    // scaled is the value times 10 to the power scale: 123450 at scale 2 is 1234.50. Without
    // leadingZero, values under one show no zero, as in .00 and -.50. Scale 0 gains two zero
    // decimals, and scale 3 rounds to two places: 12.345 gives 12.35, and -12.344 gives -12.34.
    const Case cases[] = {
        { 0, 2, false, ".00", ",00" },
        { 500, 2, false, "5.00", "5,00" },
        { 123450, 2, false, "1,234.50", "1.234,50" },
        { -123450, 2, false, "-1,234.50", "-1.234,50" },
        { -50, 2, false, "-.50", "-,50" },
        { 5, 0, false, "5.00", "5,00" },
        { 123456789012345, 2, false, "1,234,567,890,123.45", "1.234.567.890.123,45" },
        { 0, 2, true, "0.00", "0,00" },
        { -1234567, 2, true, "-12,345.67", "-12.345,67" },
        { 12345, 3, true, "12.35", "12,35" },
        { -12344, 3, true, "-12.34", "-12,34" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatTwoDecimals(
                      c.scaled, c.scale, c.leadingZero, QLocale(QLocale::English, QLocale::UnitedStates)),
            QString::fromLatin1(c.enUs));
        EXPECT_EQ(
            formatTwoDecimals(c.scaled, c.scale, c.leadingZero, QLocale(QLocale::Spanish, QLocale::Colombia)),
            QString::fromLatin1(c.esCo));
    }
}

TEST(FormatFixed, KeepsEveryDecimalWithoutGrouping)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // All scale digits are kept, no grouping is added and the zero before the point stays, as
    // -0.05 shows.
    EXPECT_EQ(formatFixed(123456, 4, en), "12.3456");
    EXPECT_EQ(formatFixed(-5, 2, en), "-0.05");
    EXPECT_EQ(formatFixed(1234567, 0, en), "1234567");
}

} // namespace
