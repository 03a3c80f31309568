// Saving a template when the disk refuses: the error names the template and the system's reason,
// the template saved before keeps its bytes, nothing half-written stays in the folder, and the
// changes stay in the window for another try.
#include "designer_fixture.h"
#include "file_faults.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <cerrno>
#include <functional>

using namespace quelvar::report;
using namespace quelvar::report::testing;
using namespace quelvar::testing;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(DesignerTest, AFailedSaveKeepsTheTemplateSavedBefore)
{
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    window->scene().select({ refOf("Tit") });
    window->properties().textEdit()->setPlainText("Ventas de marzo, con un título bastante más largo");
    const QFile::Permissions writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

    const struct {
        const char* what;
        int reason;
        std::function<void()> setUp;
        std::function<void()> tearDown;
    } cases[] = {
        // Smaller than the template: the disk fills up halfway.
        { "disk full", EFBIG, [] {}, [] {} },
        { "folder not writable", EACCES,
            [&] { QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner); },
            [&] { QFile::setPermissions(dir.path(), writable); } },
        { "template read-only", EACCES, [&] { QFile::setPermissions(path, QFile::ReadOwner); },
            [&] { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        questions.errors.clear();
        c.setUp();
        bool saved = true;
        {
            const FilePermissionsApply permissions;
            const FileSizeLimit limit(c.reason == EFBIG ? std::size_t(before.size()) / 2 : RLIM_INFINITY);
            saved = window->save();
        }
        c.tearDown();
        EXPECT_FALSE(saved);
        ASSERT_EQ(questions.errors.size(), 1);
        EXPECT_EQ(questions.errors[0],
            QStringLiteral("No se pudo escribir la plantilla «%1»: %2").arg(path, qt_error_string(c.reason)));
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
        EXPECT_TRUE(window->isWindowModified());
    }

    // With room and rights again the same save goes through.
    ASSERT_TRUE(window->save());
    EXPECT_NE(fileBytes(path), before);
    EXPECT_EQ(reloaded(), definition());
    EXPECT_FALSE(window->isWindowModified());
}

} // namespace
