/*
 * Tests writing a prepared report to a file and reading it back with saveReportFile and
 * loadReportFile. A saved report must reload with every page item equal to the original, even
 * after its data set is gone. A save that fails or is cancelled must leave the file already there
 * byte for byte unchanged and no other file in the folder. With FileSizeLimit in scope the save
 * must fail with the EFBIG text; with FilePermissionsApply in scope on a folder that cannot be
 * written, it must fail with the EACCES text. Empty, foreign, truncated or inconsistent files, and
 * a missing file, must make loading throw Error.
 */
#include "error.h"
#include "file_faults.h"
#include "listing.h"
#include "report_file.h"
#include "sales_fixture.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace quelvar::testing {
namespace {

    using namespace report;

    // Prepares the sales listing over the given data in the Spanish (Colombia) locale and keeps
    // only the prepared report.
    PreparedReport listing(const Dataset& data)
    {
        PrepareOptions options;
        options.locale = QLocale(QLocale::Spanish, QLocale::Colombia);
        return prepareReport(salesListing(), { { QStringLiteral("frxDBDataset1"), &data } }, options).report;
    }

    // ASSERT stops only this helper when the size or the item count differs; after that each item
    // is compared field by field, and a difference is reported with its page, its index and its
    // text.
    void expectSamePage(const PreparedPage& a, const PreparedPage& b, int index)
    {
        ASSERT_EQ(a.size, b.size) << "page " << index;
        ASSERT_EQ(a.items.size(), b.items.size()) << "page " << index;
        for (std::size_t i = 0; i < a.items.size(); ++i) {
            const PageItem& x = a.items[i];
            const PageItem& y = b.items[i];
            EXPECT_TRUE(x.kind == y.kind && x.band == y.band && x.box == y.box && x.color == y.color
                && x.text == y.text && x.font == y.font && x.hAlign == y.hAlign && x.vAlign == y.vAlign
                && x.wordWrap == y.wordWrap && x.clipped == y.clipped && x.gapX == y.gapX && x.gapY == y.gapY
                && x.lineWidth == y.lineWidth && x.lineStyle == y.lineStyle && x.number == y.number)
                << "page " << index << " item " << i << " " << x.text.toStdString();
        }
    }

    // The pages are copied and the file is saved inside a block, so the data set and the prepared
    // report are destroyed before loading. The pages are then read last to first, so each page
    // must load on its own and not depend on reading in order.
    TEST(ReportFile, SavedReportOpensWithIdenticalPagesWithoutItsData)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("listado.qvr"));
        std::vector<PreparedPage> pages;
        {
            const std::unique_ptr<Dataset> data = generatedSales(160, QStringLiteral("mod(n / 40, 3)"));
            const PreparedReport prepared = listing(*data);
            ASSERT_GT(prepared.pageCount(), 2);
            for (int p = 0; p < prepared.pageCount(); ++p)
                pages.push_back(prepared.page(p));
            ASSERT_TRUE(saveReportFile(prepared, path));
        }
        // The data set is gone: the pages come from the file alone.
        const PreparedReport loaded = loadReportFile(path);
        ASSERT_EQ(loaded.pageCount(), int(pages.size()));
        for (int p = int(pages.size()) - 1; p >= 0; --p) {
            EXPECT_EQ(loaded.pageSize(p), pages[std::size_t(p)].size);
            expectSamePage(loaded.page(p), pages[std::size_t(p)], p);
        }
    }

    TEST(ReportFile, CancelledSaveLeavesNoFile)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("listado.qvr"));
        const std::unique_ptr<Dataset> data = generatedSales(100, QStringLiteral("1"));
        // The progress callback gets the bytes done and the total and returns whether to go on;
        // done < 1 lets only a call with nothing done yet continue, so the save is cancelled at
        // its first real progress and returns false.
        EXPECT_FALSE(saveReportFile(listing(*data), path, [](qint64 done, qint64) { return done < 1; }));
        EXPECT_FALSE(QFile::exists(path));
    }

    // An unreadable or missing file gives a fixed marker text instead of empty bytes, so it can
    // never compare equal to the saved content.
    QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no se pudo leer)");
    }

    // A save that cannot finish, because the disk is full, the folder cannot be written or the user
    // cancels: a report saved before under that name keeps every byte, nothing else is left in
    // the folder, and the error names the file and the system's reason.
    TEST(ReportFile, FailedSaveKeepsTheFileSavedBefore)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("listado.qvr"));
        const std::unique_ptr<Dataset> data = generatedSales(160, QStringLiteral("mod(n / 40, 3)"));
        const PreparedReport prepared = listing(*data);
        {
            // A three-row report saved first gives the smaller file that every failed save below
            // must leave untouched.
            const std::unique_ptr<Dataset> fewer = generatedSales(3, QStringLiteral("1"));
            ASSERT_TRUE(saveReportFile(listing(*fewer), path));
        }
        const QByteArray before = fileBytes(path);
        const auto cannotWrite = [&](int reason) {
            return QStringLiteral("No se puede escribir el archivo \"%1\": %2")
                .arg(path, qt_error_string(reason));
        };
        const auto folderFiles = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };
        const QStringList files = folderFiles();

        QString error;
        try {
            // The limit is the old file's size plus 100 bytes, too small for the 160-row report,
            // so the save fails partway through the file.
            const FileSizeLimit limit(std::size_t(before.size()) + 100);
            saveReportFile(prepared, path);
        } catch (const Error& e) {
            error = e.message();
        }
        EXPECT_EQ(error, cannotWrite(EFBIG)) << "disk full";
        EXPECT_EQ(fileBytes(path), before) << "disk full";
        EXPECT_EQ(folderFiles(), files) << "disk full";

        error.clear();
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        try {
            const FilePermissionsApply permissions;
            saveReportFile(prepared, path);
        } catch (const Error& e) {
            error = e.message();
        }
        // Write permission is restored before the checks, so a failing check does not leave the
        // folder locked for the steps that follow or for the removal of the temporary folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(error, cannotWrite(EACCES)) << "folder not writable";
        EXPECT_EQ(fileBytes(path), before) << "folder not writable";

        // done < 2 lets the save continue past its first byte and cancels it later, after some of
        // the file has been written.
        EXPECT_FALSE(saveReportFile(prepared, path, [](qint64 done, qint64) { return done < 2; }));
        EXPECT_EQ(fileBytes(path), before) << "cancelled";
        EXPECT_EQ(folderFiles(), files) << "cancelled";

        // With room and rights again, the same save goes through.
        ASSERT_TRUE(saveReportFile(prepared, path));
        EXPECT_EQ(loadReportFile(path).pageCount(), prepared.pageCount());
    }

    // The disk fills up within the last bytes, which wait in the file's buffer until the end.
    TEST(ReportFile, ADiskFullAtTheLastBytesKeepsTheFileSavedBefore)
    {
        QTemporaryDir dir;
        const std::unique_ptr<Dataset> data = generatedSales(160, QStringLiteral("mod(n / 40, 3)"));
        const PreparedReport prepared = listing(*data);
        const QString whole = dir.filePath(QStringLiteral("entero.qvr"));
        ASSERT_TRUE(saveReportFile(prepared, whole));
        // The full size is measured by saving under a different name and then removing that file,
        // so only listado.qvr is in the folder for the final check.
        const std::size_t size = std::size_t(QFileInfo(whole).size());
        ASSERT_TRUE(QFile::remove(whole));
        const QString path = dir.filePath(QStringLiteral("listado.qvr"));
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("lo de antes");
        before.close();

        QString error;
        try {
            // The limit is 10 bytes short of the full size, so the write fails only on the last
            // bytes, those held in the buffer until the file is closed.
            const FileSizeLimit limit(size - 10);
            saveReportFile(prepared, path);
        } catch (const Error& e) {
            error = e.message();
        }
        EXPECT_EQ(error,
            QStringLiteral("No se puede escribir el archivo \"%1\": %2").arg(path, qt_error_string(EFBIG)));
        EXPECT_EQ(fileBytes(path), "lo de antes");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "listado.qvr" });
    }

    TEST(ReportFile, DamagedFilesAreRefused)
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("bueno.qvr"));
        const std::unique_ptr<Dataset> data = generatedSales(60, QStringLiteral("1"));
        ASSERT_TRUE(saveReportFile(listing(*data), good));
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        struct Case {
            const char* what;
            QByteArray bytes;
        };
        // Only the last byte of the trailer changes.
        QByteArray badIndex = bytes;
        badIndex[badIndex.size() - 1] = char(0x7F); // index offset far beyond the end
        // The first page's offset in the index, set to the largest number.
        QByteArray hugeOffset = bytes;
        {
            // The trailer is the last 8 bytes, read with QDataStream's default big-endian order as
            // the offset of the index; the 8 bytes at that offset plus 4 are taken to be the first
            // page's offset.
            QDataStream trailer(bytes.right(8));
            qint64 indexOffset = 0;
            trailer >> indexOffset;
            hugeOffset.replace(indexOffset + 4, 8, QByteArray("\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xF0", 8));
        }
        // A change to the first byte alone must be enough to refuse the file.
        QByteArray badMagic = bytes;
        badMagic[0] = 'X';
        const Case cases[] = {
            { "empty", QByteArray() },
            { "other format", QByteArray("<?xml version=\"1.0\"?><report/>") },
            { "wrong magic", badMagic },
            { "truncated", bytes.left(bytes.size() - 20) },
            { "index offset out of the file", badIndex },
            { "page offset near the largest number", hugeOffset },
        };
        // Each damaged copy is written under its own name, and every one must make loading throw
        // Error rather than return a report.
        for (const Case& c : cases) {
            const QString path = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".qvr"));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
            out.close();
            EXPECT_THROW(loadReportFile(path), Error) << c.what;
        }
        EXPECT_THROW(loadReportFile(dir.filePath(QStringLiteral("no-existe.qvr"))), Error);
    }

} // namespace
} // namespace quelvar::testing
