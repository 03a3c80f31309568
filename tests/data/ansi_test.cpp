/*
 * Checks the single-byte text conversion: accented letters and € each become one byte, a character
 * the code page lacks becomes '?', and all 256 byte values survive fromAnsi followed by toAnsi.
 */
#include "ansi.h"

#include <gtest/gtest.h>

using namespace quelvar;

TEST(Ansi, SpanishLettersAreSingleBytes)
{
    EXPECT_EQ(toAnsi(QStringLiteral("COMPAÑIA")), QByteArray("COMPA\xD1IA"));
    EXPECT_EQ(toAnsi(QStringLiteral("versión €")), QByteArray("versi\xF3n \x80"));
    EXPECT_EQ(toAnsi(QStringLiteral("日")), QByteArray("?"));
}

TEST(Ansi, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromAnsi(all);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0xD1], QChar(0xD1));
    EXPECT_EQ(toAnsi(text), all);
}
