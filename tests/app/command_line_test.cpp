#include "command_line.h"

#include <gtest/gtest.h>

using namespace quelvar;

TEST(SplitCommandLine, FollowsTheSuitesRule)
{
    const struct {
        const char* line;
        QStringList arguments;
    } cases[] = {
        { "prog a b", { "prog", "a", "b" } },
        { "  prog \t a\x01\x1F b  ", { "prog", "a", "b" } },
        { "prog \"C:\\Archivos de programa\\q\" ANA", { "prog", "C:\\Archivos de programa\\q", "ANA" } },
        // Quoted and unquoted stretches form one argument; the quotes never reach it.
        { "prog cla\"ve con\"blancos x", { "prog", "clave conblancos", "x" } },
        // An empty pair takes no position: what follows moves up.
        { "prog a \"\" b", { "prog", "a", "b" } },
        { "prog \"\"\"\" b", { "prog", "b" } },
        { "prog \"\"x", { "prog", "x" } },
        // A quote left open runs to the end of the line.
        { "prog \"abierta hasta el final", { "prog", "abierta hasta el final" } },
        { "prog \" \"", { "prog", " " } },
        { "", {} },
        { "prog", { "prog" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(QString::fromLatin1(c.line)), c.arguments) << c.line;
}

TEST(PositionalArguments, DropQuotesAndEmptyArguments)
{
    EXPECT_EQ(positionalArguments({ "/usr/bin/prog", "a", "", "\"\"", "b\"c\"", "\"d e\"" }),
        QStringList({ "/usr/bin/prog", "a", "bc", "d e" }));
    EXPECT_EQ(positionalArguments({ "" }), QStringList({ "" }));
}

TEST(ArgumentIndex, FindsAPositionAmongTheArgumentsAsGiven)
{
    // Positions: 0 the path, 1 "a", 2 "bc", 3 "d e"; the empty ones take none.
    const QStringList arguments { "/usr/bin/prog", "a", "", "\"\"", "b\"c\"", "\"d e\"" };
    const struct {
        qsizetype position;
        qsizetype index;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 4 }, { 3, 5 }, { 4, -1 }, { -1, -1 } };
    for (const auto& c : cases)
        EXPECT_EQ(argumentIndex(arguments, c.position), c.index) << c.position;
    EXPECT_EQ(argumentIndex({}, 0), -1);
}
