/*
 * Tests RegistryKey against a registry export file: each test writes the file, and
 * QUELVAR_REGISTRY names it for RegistryKey::open. A key opens only when the file exists and holds
 * that key under the requested root. readString then returns string values as stored, including
 * those with expansion markers. It gives nothing for an absent value and throws for values of
 * other types.
 */
#include "error.h"
#include "registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quelvar;

namespace {

const QString kKey = QStringLiteral("\\Software\\Dravon\\Quelvar2011");

class Registry : public ::testing::Test {
protected:
    void write(const QByteArray& content)
    {
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void SetUp() override
    {
        m_file = m_dir.filePath(QStringLiteral("registro.reg"));
        // The variable is set before any test writes the file, so a test that writes nothing sees
        // a missing file.
        qputenv("QUELVAR_REGISTRY", m_file.toLocal8Bit());
    }
    // Unset here so later tests do not read this temporary file.
    void TearDown() override { qunsetenv("QUELVAR_REGISTRY"); }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_F(Registry, MissingFileOrKeyDoesNotOpen)
{
    EXPECT_FALSE(RegistryKey::open(RegistryKey::Root::LocalMachine, kKey));
    write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Dravon\\Otro]\r\n"
          "\"Directorio\"=\"/srv\"\r\n");
    // A key of another name does not open, and neither does the same key under another root.
    EXPECT_FALSE(RegistryKey::open(RegistryKey::Root::LocalMachine, kKey));
    EXPECT_FALSE(
        RegistryKey::open(RegistryKey::Root::CurrentUser, QStringLiteral("\\Software\\Dravon\\Otro")));
}

TEST_F(Registry, TextValuesAsStored)
{
    write("Windows Registry Editor Version 5.00\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Dravon\\Quelvar2011]\r\n"
          "\"Directorio\"=\"C:\\\\Quelvar \\\"2011\\\"\"\r\n"
          "\"Ruta\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,2f,00,71,00,\\\r\n"
          "  00,00\r\n"
          "\"Numero\"=dword:0000002a\r\n"
          "\"Datos\"=hex:01,02\r\n");
    // The key path still matches even though the file writes SOFTWARE in upper case.
    const auto key = RegistryKey::open(RegistryKey::Root::LocalMachine, kKey);
    ASSERT_TRUE(key);
    // Value names also match regardless of case, and the doubled backslashes and escaped quotes
    // are undone.
    EXPECT_EQ(key->readString(QStringLiteral("directorio")), QStringLiteral("C:\\Quelvar \"2011\""));
    // The hex(2) value is UTF-16 text split over a continued line; it comes back as stored, with
    // %HOME% not expanded.
    EXPECT_EQ(key->readString(QStringLiteral("Ruta")), QStringLiteral("%HOME%/q"));
    EXPECT_EQ(key->readString(QStringLiteral("Falta")), std::nullopt);
    // dword and binary values are not text, so reading them throws an error that names the value.
    for (const char* name : { "Numero", "Datos" }) {
        try {
            (void)key->readString(QString::fromLatin1(name));
            ADD_FAILURE() << name << " read as text";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(name))) << e.what();
        }
    }
}

TEST_F(Registry, Utf16ExportWithBomAndAccents)
{
    const QString text = QStringLiteral("\uFEFFWindows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\Dravon\\Quelvar2011]\r\n"
                                        "\"Directorio\"=\"/srv/compañía\"\r\n");
    // The string's UTF-16 units are written as they sit in memory, with the byte order mark first,
    // so the reader must detect UTF-16 and drop the mark.
    write(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    const auto key = RegistryKey::open(RegistryKey::Root::LocalMachine, kKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString(QStringLiteral("Directorio")), QStringLiteral("/srv/compañía"));
}

} // namespace
