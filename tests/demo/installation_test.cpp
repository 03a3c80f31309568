/*
 * Tests writeInstallation, which builds a demo installation under a root folder: a registry file,
 * a server list, listing templates and the databases of companies 001 and 002. The fixture gives
 * each test a fresh temporary directory. directory() reads the installation folder back the way
 * the suite does, by pointing QUELVAR_REGISTRY at the registry file and opening the key. Each test
 * writes an installation first and then checks it through the server list, the databases or the
 * files left on disk. One test needs a Firebird server named in QUELVAR_TEST_SERVER and skips
 * without it.
 */
#include "demo_installation.h"
#include "error.h"
#include "installation.h"
#include "registry.h"
#include "result.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quelvar;
using namespace quelvar::demo;
using namespace quelvar::demo::test;

namespace {

class DemoInstallation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The variable outlives the test in the process, so it is cleared here and no later test reads
    // a registry file from a directory that has been removed.
    void TearDown() override { qunsetenv("QUELVAR_REGISTRY"); }

    // The installation directory as the suite finds it: through the registry file.
    QString directory(const QString& root)
    {
        // The variable is set before the key is opened, so the lookup goes to the registry file
        // written under this root.
        qputenv("QUELVAR_REGISTRY", QFile::encodeName(root + QStringLiteral("/registro.reg")));
        const auto key = RegistryKey::open(
            RegistryKey::Root::LocalMachine, QStringLiteral("\\Software\\Dravon\\Quelvar2011"));
        // The two placeholders differ, so a failing comparison shows whether the key or the value
        // was missing.
        if (!key)
            return QStringLiteral("<no key>");
        return key->readString(QStringLiteral("Directorio")).value_or(QStringLiteral("<no value>"));
    }

    QTemporaryDir m_dir;
};

TEST_F(DemoInstallation, TheSuiteFindsItsFilesAndCompanies)
{
    // Spaces and quotes test the registry file's escapes.
    const QString root = m_dir.filePath(QStringLiteral("Quelvar \"2011\" demo"));
    // Twelve is the document count the queries below expect in each company's database.
    writeInstallation(root, 12, QDate(2011, 5, 15));

    ASSERT_EQ(directory(root), root);
    const QStringList servers = readServerList(installationFile(root, relative::ServerList));
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0], root);
    // The second entry is the same folder prefixed with a host, the form that reaches the
    // databases through a server.
    EXPECT_EQ(servers[1], "localhost:" + root);
    // Opening the file by its literal name checks that the server list sits at the root under that
    // name, the same file the refusal test expects to be absent.
    EXPECT_TRUE(QFile(root + QStringLiteral("/SERVIDORES.cfg")).open(QIODevice::ReadOnly));
    for (const char16_t* listing :
        { relative::ListingTemplate, relative::DetailTemplate, relative::DesignTemplate })
        EXPECT_TRUE(QFile::exists(localFileName(installationFile(root, listing))));

    // An empty name marks company 002, which must have no configuration row for the name query to
    // return.
    const struct {
        const char* code;
        QString name; // empty: no configuration row
    } companies[] = {
        { "001", QString::fromUtf16(FirstCompanyName) },
        { "002", QString() },
    };
    for (const auto& company : companies) {
        SCOPED_TRACE(company.code);
        // The location the connection forms from the first server entry.
        fb::AttachParams params;
        // The path is built from the first server entry exactly as the connection forms it, then
        // converted with toAnsi to the bytes the connection takes.
        params.location = toAnsi(servers[0] + "/datos/" + QString::fromLatin1(company.code) + "/quelvar.fdb");
        params.user = "ANA";
        params.password = "cualquiera";
        fb::Attachment db = fb::Attachment::attach(params);
        // Every column comes back as text from select, so the count is compared as a string and
        // the date in ISO form.
        EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from documentos")), u"12");
        EXPECT_EQ(scalar(db, QStringLiteral("select min(fecha) from documentos")), u"2011-03-01");
        // The key goes as the suite sends it: Ñ as the single byte 0xD1.
        const Result name = select(db,
            QString::fromLatin1("select conf_valor from configuracion where conf_modulo = 'GENERAL' and "
                                "conf_categoria = 'GENERAL' and conf_propiedad = 'NOMBRE COMPA\xD1IA'"));
        if (company.name.isEmpty()) {
            EXPECT_TRUE(name.rows.empty());
        } else {
            ASSERT_EQ(name.rows.size(), 1u);
            EXPECT_EQ(name.rows[0][0], company.name);
        }
    }
}

TEST_F(DemoInstallation, TheSecondServerEntryReachesTheCompaniesThroughTheServer)
{
    if (qEnvironmentVariableIsEmpty("QUELVAR_TEST_SERVER"))
        GTEST_SKIP() << "no Firebird server given in QUELVAR_TEST_SERVER";
    const QString root = m_dir.path();
    writeInstallation(root, 4, QDate(2011, 5, 15));
    const QStringList servers = readServerList(installationFile(root, relative::ServerList));
    ASSERT_EQ(servers.size(), 2);

    fb::AttachParams params;
    // servers[1] carries the localhost prefix, so this attach goes through the server rather than
    // opening the file directly.
    params.location = toAnsi(servers[1] + "/datos/001/quelvar.fdb");
    params.user = qgetenv("QUELVAR_TEST_USER");
    params.password = qgetenv("QUELVAR_TEST_PASSWORD");
    fb::Attachment db = fb::Attachment::attach(params);
    // The expected 4 is the document count passed to writeInstallation above.
    EXPECT_EQ(scalar(db,
                  QStringLiteral(
                      "select count(*) from rep_ventas_canal(8,1,99,'01/03/2011','31/05/2011', 'N','N',0)")),
        u"4");
}

TEST_F(DemoInstallation, WritingAgainRenewsTheDatabasesAndKeepsOtherFiles)
{
    const QString root = m_dir.path();
    writeInstallation(root, 3, QDate(2011, 5, 15));
    // A template the user wrote into the reports folder, which a second write must leave as it is.
    QFile own(root + QStringLiteral("/Facturacion/Reportes/ventascanal.fr3"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("plantilla");
    own.close();

    // Each company must then hold 7 documents and not 3 plus 7 = 10, which shows that the
    // databases were replaced rather than added to.
    writeInstallation(root, 7, QDate(2011, 5, 15));
    for (const char* code : { "001", "002" }) {
        fb::Attachment db = attachAsUser(root + "/datos/" + QString::fromLatin1(code) + "/quelvar.fdb");
        EXPECT_EQ(scalar(db, QStringLiteral("select count(*) from documentos")), u"7") << code;
    }
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), "plantilla");
    // Compared against native separators, which are the same as root off Windows.
    EXPECT_EQ(directory(root), QDir::toNativeSeparators(root));
}

TEST_F(DemoInstallation, FoldersTheSuiteCouldNotNameAreRefused)
{
    // Outside Windows-1252 the server list cannot hold the folder. Off Windows the engine reads the
    // location's bytes as UTF-8, which agrees with Windows-1252 only in ASCII, and a backslash
    // would split the folder's name.
    const QStringList names = {
        QStringLiteral("销售"),
#ifndef _WIN32
        QStringLiteral("Año"),
        QStringLiteral("a\\b"),
#endif
    };
    for (const QString& name : names) {
        const QString root = m_dir.filePath(name);
        // Refusal comes as an Error, and no server list may be left behind for the suite to pick
        // up.
        EXPECT_THROW(writeInstallation(root, 1, QDate(2011, 5, 15)), Error);
        EXPECT_FALSE(QFile::exists(root + QStringLiteral("/SERVIDORES.cfg")));
    }
}

} // namespace
