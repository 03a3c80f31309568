/*
 * Tests ParameterList, the lines of Name=Value pairs that configure a Connection, and the design
 * list Tfdm starts from.
 */
#include "parameter_list.h"
#include "tfdm.h"

#include <gtest/gtest.h>

using namespace quelvar;

TEST(ParameterList, DesignListHasThirteenParametersInOrder)
{
    const QStringList lines = Tfdm::designParameters();
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines.first(), u"BlobSize=-1");
    // The seventh line is the password; only its length and its lower-case letters are checked,
    // not its value.
    EXPECT_EQ(lines[6].left(9), u"Password=");
    EXPECT_EQ(lines.last(), u"WaitOnLocks=True");
    const QString password = lines[6].mid(9);
    EXPECT_EQ(password.size(), 9);
    for (QChar c : password)
        EXPECT_TRUE(c >= u'a' && c <= u'z');
}

TEST(ParameterList, SetRewritesTheMatchingLineUnderTheGivenName)
{
    ParameterList params(Tfdm::designParameters());
    // setValue finds a line by name regardless of case and rewrites it in place with the spelling
    // given, so Password becomes password while the count stays at 13.
    params.setValue(QStringLiteral("Database"), QStringLiteral("/srv/datos/001/quelvar.fdb"));
    params.setValue(QStringLiteral("User_Name"), QStringLiteral("ANA"));
    params.setValue(QStringLiteral("password"), QStringLiteral("secreta"));
    const QStringList& lines = params.lines();
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[2], u"Database=/srv/datos/001/quelvar.fdb");
    EXPECT_EQ(lines[6], u"password=secreta");
    EXPECT_EQ(lines[11], u"User_Name=ANA");
    EXPECT_EQ(params.value(QStringLiteral("PASSWORD")), u"secreta");
}

TEST(ParameterList, UnknownNameIsAppendedAndValueMayHoldEquals)
{
    ParameterList params({ QStringLiteral("A=1") });
    // Only the first '=' splits the name from the value, so x=y stays whole; an absent name reads
    // as empty text.
    params.setValue(QStringLiteral("B"), QStringLiteral("x=y"));
    EXPECT_EQ(params.lines(), QStringList({ QStringLiteral("A=1"), QStringLiteral("B=x=y") }));
    EXPECT_EQ(params.value(QStringLiteral("b")), u"x=y");
    EXPECT_TRUE(params.value(QStringLiteral("C")).isEmpty());
}
