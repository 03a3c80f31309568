// Start-up of the window: the installation directory from the registry and the server drop-down.
#include "window_fixture.h"

#include "error.h"
#include "event_guard.h"
#include "installation.h"
#include "registry.h"

#include <QComboBox>
#include <QFile>

namespace quelvar::testing {
namespace {

    // Compared whole with what the window shows, so it must match the program's wording exactly.
    const QString KeyMissing = QStringLiteral(
        "No se encontró la Clave HKEY_LOCAL_MACHINE\\Software\\Dravon\\Quelvar2011\\Directorio");

    // The item texts in order, so they can be compared with a whole list in one expectation.
    QStringList items(const QComboBox& box)
    {
        QStringList texts;
        for (int i = 0; i < box.count(); ++i)
            texts.append(box.itemText(i));
        return texts;
    }

    // What the drop-down holds when the directory is empty: the list at the root, "\SERVIDORES.cfg".
    QStringList rootServerList() { return readServerList(installationFile(QString(), relative::ServerList)); }

    TEST_F(WindowTest, ServerListFillsTheDropDownAndSelectsItsFirstEntry)
    {
        // Lines are split on CR LF and kept untrimmed. The blank line becomes an empty entry and
        // the spaces around "/datos/q" stay, so there are three entries. The box is not editable,
        // so only these can be chosen.
        installation.writeServerList("localhost:/srv/quelvar\r\n\r\n  /datos/q \n");
        create();
        const QStringList entries
            = { QStringLiteral("localhost:/srv/quelvar"), QString(), QStringLiteral("  /datos/q ") };
        EXPECT_EQ(window->ServerList, entries);
        EXPECT_EQ(items(*window->Servidor), entries);
        EXPECT_EQ(window->Servidor->currentIndex(), 0);
        EXPECT_FALSE(window->Servidor->isEditable());
        EXPECT_TRUE(dialogs.calls.empty());
    }

    TEST_F(WindowTest, MissingServerListLeavesTheDropDownEmpty)
    {
        // With no items, currentIndex is -1 and currentText is empty. A missing list raises no
        // message.
        installation.removeServerList();
        create();
        EXPECT_EQ(window->Servidor->count(), 0);
        EXPECT_EQ(window->Servidor->currentIndex(), -1);
        EXPECT_EQ(window->Servidor->currentText(), QString());
        EXPECT_TRUE(dialogs.calls.empty());
    }

    TEST_F(WindowTest, MissingKeyShowsItsMessageAndLooksAtTheRoot)
    {
        installation.writeRegistry("\"Directorio\"=\"/tmp\"\r\n", false);
        // The missing key gives exactly one plain message, not an error box, and then the list is
        // read from the root, as for an empty directory.
        create();
        const std::vector<DialogCall> once = { { DialogCall::Kind::Message, programTitle(), KeyMissing } };
        EXPECT_EQ(dialogs.calls, once);
        EXPECT_EQ(items(*window->Servidor), rootServerList());

        // Nothing is remembered: every lookup reads the registry and complains again.
        dialogs.calls.clear();
        // Each call reads the registry again. With the key still missing it returns empty and
        // repeats the same message; once the key is written it returns the new value.
        EXPECT_EQ(window->diraplicacion(), QString());
        EXPECT_EQ(dialogs.calls, once);
        installation.writeRegistry("\"Directorio\"=\"/opt/quelvar\"\r\n");
        EXPECT_EQ(window->diraplicacion(), u"/opt/quelvar");
    }

    TEST_F(WindowTest, MissingValueIsAnEmptyDirectoryWithoutMessage)
    {
        // The key exists but has no Directorio value: the directory is empty and no message is
        // shown.
        installation.writeRegistry("\"Otro\"=\"x\"\r\n");
        create();
        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_EQ(items(*window->Servidor), rootServerList());
    }

    TEST_F(WindowTest, ValueOfAnotherTypeIsAnErrorAndKeepsTheDesignedEntry)
    {
        installation.writeRegistry("\"Directorio\"=dword:00000001\r\n");
        create();
        // The expected text comes from the registry reader itself, so the test does not depend on
        // its wording. The window must show that text as an error, with the full-stop rule
        // applied.
        QString invalidType;
        try {
            (void)RegistryKey::open(
                RegistryKey::Root::LocalMachine, QStringLiteral("\\Software\\Dravon\\Quelvar2011"))
                ->readString(QStringLiteral("Directorio"));
        } catch (const Error& e) {
            invalidType = e.message();
        }
        ASSERT_FALSE(invalidType.isEmpty());
        const std::vector<DialogCall> shown
            = { { DialogCall::Kind::Error, programTitle(), withFullStop(invalidType) } };
        EXPECT_EQ(dialogs.calls, shown);
        // The drop-down keeps its single designed entry, selected. ServerList stays empty because
        // no list was read after the failure.
        EXPECT_EQ(items(*window->Servidor), QStringList { QStringLiteral("c:\\quelvar") });
        EXPECT_EQ(window->Servidor->currentIndex(), 0);
        EXPECT_TRUE(window->ServerList.isEmpty());
    }

} // namespace
} // namespace quelvar::testing
