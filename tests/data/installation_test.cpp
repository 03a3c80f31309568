/*
 * Tests the installation helpers: parseServerList turns the bytes of a server list into one entry
 * per line, installationFile joins a folder and a relative name, and readServerList reads a file
 * through both.
 */
#include "installation.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quelvar;

namespace {

struct ServerListCase {
    const char* name;
    QByteArray bytes;
    QStringList entries;
};

class ServerListBytes : public ::testing::TestWithParam<ServerListCase> { };

// Each case's name becomes the test name, so a failure names the byte pattern that broke.
TEST_P(ServerListBytes, GiveTheEntries) { EXPECT_EQ(parseServerList(GetParam().bytes), GetParam().entries); }

const QByteArray longLine(300, 'x');

// Line ends may be CR LF, LF or a lone CR; text after the last line end is dropped; a NUL ends a
// line's text; bytes decode through the single-byte code page; and blanks, empty lines, duplicates
// and long lines are all kept.
INSTANTIATE_TEST_SUITE_P(Cases, ServerListBytes,
    ::testing::Values(ServerListCase { "CrLf", "A\r\nB\r\n", { "A", "B" } },
        ServerListCase { "Lf", "A\nB\n", { "A", "B" } },
        ServerListCase { "EmptyLineKept", "A\r\n\r\nB\r\n", { "A", "", "B" } },
        ServerListCase { "LeadingEmptyLine", "\r\nA\r\n", { "", "A" } },
        ServerListCase { "NoFinalLineEnd", "A\r\nB", { "A" } },
        // A lone CR ends its line without eating the next byte.
        ServerListCase { "LoneCr", "AB\rCD\r", { "AB", "CD" } },
        ServerListCase { "LoneCrAtEnd", "A\r", { "A" } }, ServerListCase { "Empty", "", {} },
        ServerListCase { "BlanksKept", "  srv1 \r\n", { "  srv1 " } },
        ServerListCase { "NulCutsLine", QByteArray("ab\0cd\nE\n", 8), { "ab", "E" } },
        ServerListCase { "Windows1252",
            "C:\\Compa\xF1"
            "\xED"
            "a\r\n",
            { QStringLiteral("C:\\Compañía") } },
        ServerListCase { "LongLineKeptWhole", longLine + "\n", { QString::fromLatin1(longLine) } },
        ServerListCase { "Duplicates", "A\nA\n", { "A", "A" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallationFile, IsPlainConcatenation)
{
    // The folder and name are joined with no separator added or removed, so an empty folder leaves
    // a leading backslash and a trailing slash stays in place.
    EXPECT_EQ(installationFile(QStringLiteral("/opt/q"), relative::ServerList), u"/opt/q\\SERVIDORES.cfg");
    EXPECT_EQ(installationFile(QString(), relative::ServerList), u"\\SERVIDORES.cfg");
    EXPECT_EQ(installationFile(QStringLiteral("/opt/q/"), relative::DesignTemplate),
        u"/opt/q/\\Facturacion\\Reportes\\ventasvendgr.fr3");
#ifndef _WIN32
    // Off Windows, localFileName turns the backslashes into slashes.
    EXPECT_EQ(localFileName(installationFile(QString(), relative::ServerList)), u"/SERVIDORES.cfg");
#endif
}

TEST(ReadServerList, MissingOrUnreadableFileGivesEmptyList)
{
    QTemporaryDir dir;
    EXPECT_TRUE(readServerList(dir.filePath(QStringLiteral("nada.cfg"))).isEmpty());
    // A missing file and a folder both give an empty list rather than an error.
    EXPECT_TRUE(readServerList(dir.path()).isEmpty()); // a folder is not a file
}

TEST(ReadServerList, ReadsThroughTheSuiteFileName)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("SERVIDORES.cfg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("/srv/quelvar\r\nlocalhost:/srv/quelvar\r\n");
    file.close();
    EXPECT_EQ(readServerList(installationFile(dir.path(), relative::ServerList)),
        QStringList({ QStringLiteral("/srv/quelvar"), QStringLiteral("localhost:/srv/quelvar") }));
}

} // namespace
