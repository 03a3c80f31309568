// What every export shares: the page range, the stored settings, and a target that a failed or
// cancelled export leaves as it was.
#include "error.h"
#include "export_fixture.h"
#include "file_export_filter.h"
#include "file_faults.h"
#include "pdf_format.h"
#include "target_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

TEST(ExportPages, RangesAreReadAsTheUserWritesThem)
{
    using K = PageRange::Kind;
    const struct {
        K kind;
        const char* pages;
        std::vector<int> expected;
    } cases[] = {
        { K::All, "", { 0, 1, 2, 3, 4 } },
        { K::Current, "", { 2 } },
        { K::Pages, "1-3,5", { 0, 1, 2, 4 } },
        { K::Pages, " 5 , 2-3, 3 ", { 1, 2, 4 } },
        { K::Pages, "4-4", { 3 } },
    };
    // Five pages with zero-based page 2 current; pages are written from 1 and returned zero-based
    // and ascending, so " 5 , 2-3, 3 " gives {1, 2, 4} with spaces dropped and the repeated 3
    // merged.
    for (const auto& c : cases)
        EXPECT_EQ(selectPages({ c.kind, QString::fromUtf8(c.pages) }, 5, 2), c.expected) << c.pages;

    // Covers empty input, pages outside 1 to 5, a reversed range, an open end, letters, a wrong
    // separator, an empty item and a number too large for an int.
    for (const char* bad : { "", "0", "6", "3-1", "1-", "a", "1;2", "1,,2", "99999999999" }) {
        try {
            selectPages({ K::Pages, QString::fromUtf8(bad) }, 5, 2);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const Error& e) {
            // Every rejection must explain the fault and give the valid page range.
            EXPECT_TRUE(e.message().contains(QStringLiteral("no son válidas"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("entre 1 y 5"))) << e.message().toStdString();
        }
    }
}

TEST(ExportTarget, AFailedOrCancelledExportLeavesTheExistingFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ventas.pdf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("lo que había");
    old.close();

    PdfFormat pdf;
    ExportJob job = exportJob(pdf, path);
    // Returning false once two pages are done cancels the export, so the write returns false.
    job.progress = [](int done, int) { return done < 2; };
    EXPECT_FALSE(pdf.write(job));
    EXPECT_EQ(fileBytes(path), "lo que había");
    // No temporary or partly written file may be left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "ventas.pdf" });

    // Read-only: the export may not replace it, though the folder would allow the rename.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    // Without a progress callback, this write can only fail through the file's permissions.
    job.progress = {};
    FilePermissionsApply permissions;
    try {
        pdf.write(job);
        ADD_FAILURE() << "wrote over a read-only file";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se pudo escribir el archivo \"")))
            << e.message().toStdString();
    }
    EXPECT_EQ(fileBytes(path), "lo que había");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "ventas.pdf" });
}

TEST(ExportTarget, AFolderThatDoesNotExistIsNamedInTheMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no-existe/ventas.pdf"));
    try {
        // Opening a target in a missing folder must throw, naming the full path with native
        // separators.
        TargetFile target(path);
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.message().toStdString();
    }
}

TEST(ExportFilterRun, TheDialogsChoicesAreWrittenAndRememberedForTheNextExport)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("ajustes.ini")), QSettings::IniFormat);
    const ExportListing& listing = exportListing();
    PdfFormat pdf;
    ExportSettings asked;
    int questions = 0;
    // Counts dialog calls and records the settings offered; only the first call picks a name and
    // page 2 and accepts, and every later call cancels.
    FileExportFilter filter(pdf, [&](const ExportFormat&, ExportSettings& s, QWidget*) {
        ++questions;
        asked = s;
        if (questions == 1) {
            s.fileName = dir.filePath(QStringLiteral("salida/segunda")); // no extension: it is added
            s.range = { PageRange::Kind::Pages, QStringLiteral("2") };
        }
        return questions == 1;
    });
    QDir(dir.path()).mkdir(QStringLiteral("salida"));
    const ExportContext context { listing.report, 0, QStringLiteral("Ventas por canal"), settings, nullptr };

    ASSERT_TRUE(filter.run(context));
    // The first proposed name comes from the report title with the format's extension.
    EXPECT_TRUE(asked.fileName.endsWith(QStringLiteral("/Ventas por canal.pdf")))
        << asked.fileName.toStdString();
    const QString written = dir.filePath(QStringLiteral("salida/segunda.pdf"));
    ASSERT_TRUE(QFile::exists(written));
    // pdfinfo must report a single page, because only page 2 was chosen.
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), { written }).contains(QRegularExpression("Pages: +1\n")));

    // The next export starts in the folder of the last one; a cancelled dialog writes nothing.
    EXPECT_FALSE(filter.run(context));
    // The second proposal keeps the folder of the last export but goes back to the title-based
    // name.
    EXPECT_EQ(asked.fileName, dir.filePath(QStringLiteral("salida/Ventas por canal.pdf")));
    EXPECT_EQ(
        QDir(dir.filePath(QStringLiteral("salida"))).entryList(QDir::Files), QStringList { "segunda.pdf" });
}

} // namespace
