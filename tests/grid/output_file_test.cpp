// A file that cannot be written: the error names it and the system's reason, an existing file
// keeps its bytes, and nothing half-written stays behind.
#include "error.h"
#include "file_faults.h"
#include "grid_fixture.h"
#include "sample.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

// Permissions and size limits are set the Linux way.
namespace quelvar::testing {
namespace {

    // Returns the message of the `Error` that the save throws, or "no error" when the save
    // succeeds, so each case compares one string either way; any other exception propagates.
    QString failure(const grid::Grid& grid, grid::FileKind kind, const QString& fileName)
    {
        try {
            grid::save(grid, kind, fileName);
        } catch (const Error& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    }

    // The system's reason in the user's language, as the export reports it.
    QString cannotCreate(const QString& path, int error)
    {
        // For example, "/t/a.csv" with ENOENT gives: Cannot create file "/t/a.csv". followed by
        // the system's text for ENOENT.
        return QStringLiteral("Cannot create file \"%1\". %2")
            .arg(QDir::toNativeSeparators(path), qt_error_string(error));
    }

    TEST(OutputFile, CannotBeCreated)
    {
        QTemporaryDir dir;
        const auto data = salesRows(sampleRows());
        const grid::Grid grid = salesGrid(*data);
        const QByteArray before("lo que había\r\n");
        const QString locked = dir.filePath("bloqueada");
        ASSERT_TRUE(QDir().mkpath(locked));
        writeFile(locked + "/VtasxVNDG.txt", before);
        writeFile(dir.filePath("solo-lectura.csv"), before);
        writeFile(dir.filePath("archivo"), before);
        // Read-only for owner and group, so opening the CSV for writing fails with EACCES.
        QFile::setPermissions(dir.filePath("solo-lectura.csv"), QFile::ReadOwner | QFile::ReadGroup);
        // Read and search only: the folder can be listed and its file reached, but nothing can be
        // created or replaced in it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        const struct {
            const char* what;
            QString fileName;
            int reason;
        } cases[] = {
            { "folder missing", dir.filePath("no-existe/VtasxVNDG.txt"), ENOENT },
            { "folder is a file", dir.filePath("archivo/VtasxVNDG.txt"), ENOTDIR },
            { "folder not writable", locked + "/VtasxVNDG.txt", EACCES },
            { "file not writable", dir.filePath("solo-lectura.csv"), EACCES },
        };
        // A snapshot taken before any failure, so a temporary or half-written file left behind
        // would show up as a difference.
        const QStringList everything = entries(dir.path());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Made fresh in each iteration, so even root gets EACCES; it is destroyed at the end
            // of the iteration, which restores the thread's capabilities.
            FilePermissionsApply permissions;
            EXPECT_EQ(failure(grid, grid::FileKind::Csv, c.fileName), cannotCreate(c.fileName, c.reason));
            EXPECT_EQ(entries(dir.path()), everything);
            EXPECT_EQ(entries(locked), QStringList { "VtasxVNDG.txt" });
        }
        EXPECT_EQ(readFile(locked + "/VtasxVNDG.txt"), before);
        EXPECT_EQ(readFile(dir.filePath("solo-lectura.csv")), before);
        // Write permission is restored so that `QTemporaryDir` can remove the folder and its file.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The disk fills up halfway through the rows.
    TEST(OutputFile, FailedWriteKeepsTheOldFile)
    {
        QTemporaryDir dir;
        // 20000 rows make the HTML larger than the 1 MiB limit, as the unlimited save at the end
        // shows.
        const auto data = manyRows(20000);
        const grid::Grid grid = salesGrid(*data);
        const QString fileName = dir.filePath("VtasxVNDG.htm");
        const QByteArray before("<HTML>la exportación anterior</HTML>");
        writeFile(fileName, before);
        QString error;
        {
            // In its own block, so the limit and the SIGXFSZ handling are restored before the
            // checks and before the unlimited save.
            FileSizeLimit limit(1 << 20);
            error = failure(grid, grid::FileKind::Html, fileName);
        }
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing the
        // process.
        EXPECT_EQ(error, cannotCreate(fileName, EFBIG));
        EXPECT_EQ(readFile(fileName), before);
        EXPECT_EQ(entries(dir.path()), QStringList { "VtasxVNDG.htm" });
        // The same export goes through once there is room.
        grid::save(grid, grid::FileKind::Html, fileName);
        // This proves the export really exceeds the limit, so the failure above came from the
        // limit.
        EXPECT_GT(readFile(fileName).size(), 1 << 20);
    }

    // A disk that really fills up, under every kind of file, over a file already there.
    TEST(OutputFile, AFullDiskKeepsTheOldFile)
    {
        // An 8192-byte tmpfs has room for the small old file but not for a 2000-row export.
        const SmallDisk disk(8192);
        if (!disk.mounted())
            GTEST_SKIP() << "this machine does not let the test mount a small disk: " << disk.reason();
        const QString dir = QString::fromStdString(disk.path());
        const auto data = manyRows(2000);
        const grid::Grid grid = salesGrid(*data);
        const QByteArray before("lo que había\r\n");
        for (const grid::FileKind kind : { grid::FileKind::Text, grid::FileKind::Csv, grid::FileKind::Html,
                 grid::FileKind::Rtf, grid::FileKind::Excel }) {
            SCOPED_TRACE(int(kind));
            // Every kind writes to the same ".xls" name, so each kind overwrites the same existing
            // file, which is rewritten before each try.
            const QString fileName = dir + QStringLiteral("/VtasxVNDG.xls");
            writeFile(fileName, before);
            // ENOSPC comes from the filesystem really running out of space, not from a process
            // limit.
            EXPECT_EQ(failure(grid, kind, fileName), cannotCreate(fileName, ENOSPC));
            EXPECT_EQ(readFile(fileName), before);
            EXPECT_EQ(entries(dir), QStringList { "VtasxVNDG.xls" });
        }
    }

} // namespace
} // namespace quelvar::testing
