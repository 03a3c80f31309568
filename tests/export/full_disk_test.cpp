// Every listing format written onto a disk that really fills up, over a file already there: the
// system's reason in the message, the old file's bytes, and nothing half-written left behind.
#include "error.h"
#include "export_fixture.h"
#include "file_faults.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

TEST(FullDisk, EveryFormatKeepsTheExistingFile)
{
    // Two pages: the existing file takes one, and no listing fits into the other.
    const SmallDisk disk(8192);
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small disk: " << disk.reason();
    const QString dir = QString::fromStdString(disk.path());
    for (const ExportFormat* format : exportFormats()) {
        SCOPED_TRACE(format->id().toStdString());
        const QString path = existingTarget(dir, *format);
        ASSERT_FALSE(path.isEmpty());
        const QStringList only { QFileInfo(path).fileName() };
        try {
            format->write(exportJob(*format, path, 600));
            ADD_FAILURE() << "wrote past a full disk";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se pudo escribir el archivo \"%1\": ")
                                                   .arg(QDir::toNativeSeparators(path))))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(qt_error_string(ENOSPC))) << e.message().toStdString();
        }
        EXPECT_EQ(fileBytes(path), "lo que había");
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), only);
        QFile::remove(path);
    }
}

} // namespace
