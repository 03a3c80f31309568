// A file that cannot be written: the error names it and the system's reason, an existing file
// keeps its bytes, and nothing half-written stays behind.
#include "error.h"
#include "grid_fixture.h"
#include "sample.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Permissions and size limits are set the Linux way.
namespace quelvar::testing {
namespace {

    // Root writes into any folder; while this lives, this thread obeys file permissions as any
    // user does.
    class FilePermissionsApply {
    public:
        FilePermissionsApply()
        {
            syscall(SYS_capget, &m_header, m_saved);
            __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
            reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            syscall(SYS_capset, &m_header, reduced);
        }
        ~FilePermissionsApply() { syscall(SYS_capset, &m_header, m_saved); }

    private:
        __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct m_saved[2] {};
    };

    // Files of this process may grow to `bytes` only, as on a full disk.
    class FileSizeLimit {
    public:
        explicit FileSizeLimit(rlim_t bytes)
        {
            m_signal = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_saved);
            rlimit limit = m_saved;
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &m_saved);
            std::signal(SIGXFSZ, m_signal);
        }

    private:
        rlimit m_saved {};
        void (*m_signal)(int) = nullptr;
    };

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
        QFile::setPermissions(dir.filePath("solo-lectura.csv"), QFile::ReadOwner | QFile::ReadGroup);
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
        const QStringList everything = entries(dir.path());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            FilePermissionsApply permissions;
            EXPECT_EQ(failure(grid, grid::FileKind::Csv, c.fileName), cannotCreate(c.fileName, c.reason));
            EXPECT_EQ(entries(dir.path()), everything);
            EXPECT_EQ(entries(locked), QStringList { "VtasxVNDG.txt" });
        }
        EXPECT_EQ(readFile(locked + "/VtasxVNDG.txt"), before);
        EXPECT_EQ(readFile(dir.filePath("solo-lectura.csv")), before);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The disk fills up halfway through the rows.
    TEST(OutputFile, FailedWriteKeepsTheOldFile)
    {
        QTemporaryDir dir;
        const auto data = manyRows(20000);
        const grid::Grid grid = salesGrid(*data);
        const QString fileName = dir.filePath("VtasxVNDG.htm");
        const QByteArray before("<HTML>la exportación anterior</HTML>");
        writeFile(fileName, before);
        QString error;
        {
            FileSizeLimit limit(1 << 20);
            error = failure(grid, grid::FileKind::Html, fileName);
        }
        EXPECT_EQ(error, cannotCreate(fileName, EFBIG));
        EXPECT_EQ(readFile(fileName), before);
        EXPECT_EQ(entries(dir.path()), QStringList { "VtasxVNDG.htm" });
        // The same export goes through once there is room.
        grid::save(grid, grid::FileKind::Html, fileName);
        EXPECT_GT(readFile(fileName).size(), 1 << 20);
    }

} // namespace
} // namespace quelvar::testing
