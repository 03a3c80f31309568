/*
 * Tests the preview window and the search helpers over a sales listing of 180 generated rows. The
 * PreviewTest fixture points user settings at a temporary folder, then prepares the listing in the
 * Spanish (Colombia) locale, either whole or only up to its first pages. Most tests read the page
 * footers ("Pág: n / total") to tell pages apart, either with findText on the prepared report or
 * through the window's find field, toolbar actions and page field. The window prepares whatever
 * pages are missing before it searches, jumps, saves, exports or prints. The PDF checks run the
 * external pdfinfo and pdftotext programs and read their standard output.
 */
#include "engine.h"
#include "export/export_filter.h"
#include "listing.h"
#include "preview_window.h"
#include "report_file.h"
#include "sales_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace quelvar::testing {
namespace {

    using namespace report;

    // An export filter that supplies only its menu text and reports success without writing
    // anything, so the order of the export menu can be checked.
    class NamedFilter : public ExportFilter {
    public:
        explicit NamedFilter(QString text)
            : m_text(std::move(text))
        {
        }
        QString menuText() const override { return m_text; }
        bool run(const ExportContext&) override { return true; }

    private:
        QString m_text;
    };

    class PreviewTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Sends every user-scope INI setting into the test's temporary folder, so neither the
            // window nor the export test reads or writes the user's real settings.
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
            component.definition = salesListing();
            component.preview.settingsLocation = QStringLiteral("\\Software\\Fast Reports");
            // Channel 7 starts at row 100, somewhere on a later page.
            data = generatedSales(180, QStringLiteral("case when n < 100 then 3 else 7 end"));
        }
        // With firstPages left at 0 the result has every page; prepare(1) returns a report that is
        // not finished after its first page, and the window must prepare the rest itself.
        PreparedReport prepare(int firstPages = 0)
        {
            PrepareOptions options;
            options.locale = QLocale(QLocale::Spanish, QLocale::Colombia);
            options.firstPages = firstPages;
            return prepareReport(
                component.definition, { { QStringLiteral("frxDBDataset1"), data.get() } }, options)
                .report;
        }
        // Shows the window at a fixed size and waits until it is exposed, so the view has laid out
        // and painted its pages before a test reads them.
        std::unique_ptr<PreviewWindow> open(PreviewHooks hooks = {})
        {
            auto window = std::make_unique<PreviewWindow>(component, prepare(), std::move(hooks));
            window->resize(1000, 700);
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            return window;
        }
        QTemporaryDir settings;
        ReportComponent component;
        std::unique_ptr<Dataset> data;
    };

    // findText takes the page and item to search after, where -1, -1 means before the start, and a
    // direction. It wraps around the report and matches without regard to case, so "pág:" finds
    // "Pág:". Pages are counted from 0, which puts "Pág: 3 / n" on page 2.
    TEST_F(PreviewTest, FindsTextOnItsPageForwardsAndBackwardsRoundTheReport)
    {
        const PreparedReport report = prepare();
        const int pages = report.pageCount();
        ASSERT_GE(pages, 3);
        // The footer of page 3 and nowhere else.
        const QString third = QStringLiteral("Pág: 3 / %1").arg(pages);
        FoundText hit = findText(report, third, -1, -1, true);
        EXPECT_EQ(hit.page, 2);
        // The only hit again, after going all the way round in either direction.
        for (const bool forward : { true, false }) {
            const FoundText again = findText(report, third, hit.page, hit.item, forward);
            EXPECT_EQ(again.page, 2) << forward;
            EXPECT_EQ(again.item, hit.item) << forward;
        }
        // Backwards from the start wraps to the last page's footer.
        hit = findText(report, QStringLiteral("pág:"), -1, -1, false);
        EXPECT_EQ(hit.page, pages - 1);
        EXPECT_FALSE(findText(report, QStringLiteral("no está en el reporte"), -1, -1, true).found());
        // An empty search text finds nothing rather than matching the first item.
        EXPECT_FALSE(findText(report, QString(), -1, -1, true).found());
    }

    // "Pág: n-1 /" lies on page index n-2; currentPage may be one off because the view can count a
    // neighbouring page as the one shown.
    TEST_F(PreviewTest, FindInTheWindowGoesToTheHitAndHighlightsIt)
    {
        const auto window = open();
        const int pages = window->report().pageCount();
        window->findField()->setText(QStringLiteral("Pág: %1 /").arg(pages - 1));
        const FoundText hit = window->findNext();
        ASSERT_EQ(hit.page, pages - 2);
        EXPECT_EQ(window->view()->highlightedPage(), pages - 2);
        EXPECT_NEAR(window->currentPage(), pages - 2, 1);
        // Next and previous go on from the last hit, even when it lies at the foot of its page.
        window->goToPage(0);
        window->findField()->setText(QStringLiteral("pág:"));
        EXPECT_EQ(window->findNext().page, 0);
        EXPECT_EQ(window->findNext().page, 1);
        EXPECT_EQ(window->findNext().page, 2);
        EXPECT_EQ(window->findNext(false).page, 1);
    }

    TEST_F(PreviewTest, AFoundTextIsOnThePageTheNavigatorNames)
    {
        const auto window = open();
        const int pages = window->report().pageCount();
        // A footer lies low on its page, where the view, at some heights and zooms, would count the
        // next page as the one shown.
        const struct {
            int height;
            double zoom;
            QString text;
        } cases[] = {
            { 700, 1.0, QStringLiteral("Pág: %1 /").arg(pages - 1) },
            { 1000, 1.0, QStringLiteral("Pág: %1 /").arg(pages - 1) },
            { 1300, 1.0, QStringLiteral("Pág: 2 /") },
            { 1000, 0.5, QStringLiteral("Pág: 3 /") },
            { 700, 1.5, QStringLiteral("Pág: 2 /") },
        };
        // Each case changes the height and zoom and starts again from page 0; processEvents lets
        // the resize and zoom take effect before searching.
        for (const auto& c : cases) {
            window->resize(1000, c.height);
            window->view()->setZoom(c.zoom);
            window->goToPage(0);
            QApplication::processEvents();
            window->findField()->setText(c.text);
            const FoundText hit = window->findNext();
            ASSERT_TRUE(hit.found()) << c.height;
            EXPECT_EQ(window->currentPage(), hit.page) << c.height << " " << c.zoom;
            // The page field shows page numbers from 1, so a hit on index p reads p + 1.
            EXPECT_EQ(window->pageField()->text(), QString::number(hit.page + 1))
                << c.height << " " << c.zoom;
        }
    }

    // Buscar shows and focuses the find field; "g: 2 /" matches only the footer of page index 1.
    TEST_F(PreviewTest, EscapeEndsTheSearchBeforeItClosesThePreview)
    {
        const auto window = open();
        for (QAction* a : window->toolBar()->actions()) {
            if (a->text() == QStringLiteral("Buscar"))
                a->trigger();
        }
        ASSERT_TRUE(window->findField()->hasFocus());
        QTest::keyClicks(window->findField(), QStringLiteral("g: 2 /"));
        QTest::keyClick(window->findField(), Qt::Key_Return);
        EXPECT_EQ(window->view()->highlightedPage(), 1);
        // The first Escape closes only the search: the field hides and the highlight goes back to
        // -1. The second, sent to the view, closes the window.
        QTest::keyClick(window->findField(), Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->findField()->isVisible());
        EXPECT_EQ(window->view()->highlightedPage(), -1);
        QTest::keyClick(window->view(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    }

    TEST_F(PreviewTest, NavigatorMovesThroughThePagesAndPaintsOnlyWhatIsVisible)
    {
        const auto window = open();
        const int pages = window->report().pageCount();
        EXPECT_EQ(window->currentPage(), 0);
        EXPECT_EQ(window->pageField()->text(), "1");
        // FAIL inside the lambda returns from the lambda only, so a missing action is reported and
        // the test goes on.
        const auto trigger = [&](const char* name) {
            for (QAction* a : window->toolBar()->actions()) {
                if (a->text() == QString::fromUtf8(name))
                    return a->trigger();
            }
            FAIL() << name;
        };
        trigger("Última");
        EXPECT_EQ(window->currentPage(), pages - 1);
        EXPECT_EQ(window->pageField()->text(), QString::number(pages));
        trigger("Anterior");
        EXPECT_EQ(window->currentPage(), pages - 2);
        trigger("Primera");
        EXPECT_EQ(window->currentPage(), 0);
        trigger("Siguiente");
        EXPECT_EQ(window->currentPage(), 1);
        // The page field takes a number from 1; typing the last page's number and pressing Return
        // goes to index pages - 1.
        window->pageField()->setText(QString::number(pages));
        QTest::keyClick(window->pageField(), Qt::Key_Return);
        EXPECT_EQ(window->currentPage(), pages - 1);
        QApplication::processEvents();
        // A page or two on the screen at a time, never the whole report.
        EXPECT_LE(window->view()->pagesPainted(), 6);
    }

    // The three texts would sort as "Archivo CSV", "Archivo PDF", "Documento"; putting "Documento"
    // first shows that the menu keeps the order of hooks.filters instead of sorting it.
    TEST_F(PreviewTest, ExportMenuListsTheFiltersInTheirOrder)
    {
        NamedFilter odt(QStringLiteral("Documento OpenDocument..."));
        NamedFilter csv(QStringLiteral("Archivo CSV..."));
        NamedFilter pdf(QStringLiteral("Archivo PDF..."));
        PreviewHooks hooks;
        hooks.filters = { &odt, &csv, &pdf };
        const auto window = open(hooks);
        QStringList texts;
        for (const QAction* a : window->exportMenu()->actions())
            texts.push_back(a->text());
        EXPECT_EQ(texts,
            (QStringList { QStringLiteral("Documento OpenDocument..."), QStringLiteral("Archivo CSV..."),
                QStringLiteral("Archivo PDF...") }));
    }

    // completeOutline fills the whole outline first. Each top-level item's text starts with the
    // channel value and a space, and its Qt::UserRole data holds the page index of the group. The
    // text after the first space is looked up from that page on and must be found on the same
    // page.
    TEST_F(PreviewTest, OutlineListsTheChannelGroupsOnTheirPages)
    {
        const auto window = open();
        window->completeOutline();
        QTreeWidget* outline = window->outline();
        ASSERT_EQ(outline->topLevelItemCount(), 2);
        EXPECT_TRUE(outline->topLevelItem(0)->text(0).startsWith(QStringLiteral("3 ")));
        EXPECT_EQ(outline->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 0);
        EXPECT_TRUE(outline->topLevelItem(1)->text(0).startsWith(QStringLiteral("7 ")));
        const int page = outline->topLevelItem(1)->data(0, Qt::UserRole).toInt();
        EXPECT_GT(page, 0);
        const FoundText header
            = findText(window->report(), outline->topLevelItem(1)->text(0).section(u' ', 1), page, -1, true);
        EXPECT_EQ(header.page, page);
    }

    // After saveTo and loadFrom the window shows the reloaded report, which keeps the page count
    // and can still be searched.
    TEST_F(PreviewTest, SavedReportOpensInThePreviewWithoutData)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("listado.qvr"));
        const auto window = open();
        const int pages = window->report().pageCount();
        window->saveTo(path);
        window->loadFrom(path);
        EXPECT_EQ(window->report().pageCount(), pages);
        window->findField()->setText(QStringLiteral("Pág: 2 /"));
        EXPECT_EQ(window->findNext().page, 1);
    }

    // Runs an external program and returns its standard output as UTF-8. waitForFinished gives up
    // after its default 30 seconds, and a program that is missing yields an empty string.
    QString toolOutput(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Takes the text after "Pages:" up to the end of that line, so a line such as "Pages: 2" gives
    // 2; output without that line gives 0.
    int pdfPages(const QString& path)
    {
        return toolOutput(QStringLiteral("pdfinfo"), { path })
            .section(QStringLiteral("Pages:"), 1)
            .section(u'\n', 0, 0)
            .trimmed()
            .toInt();
    }

    // Finds the page-count label by its accessible name and returns an empty string when no label
    // has that name.
    QString pageCountText(const PreviewWindow& window)
    {
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (label->accessibleName() == QStringLiteral("Número de páginas"))
                return label->text();
        }
        return {};
    }

    // A report prepared only up to its first page shows "de 1+" before the window is shown. Once
    // shown, the window prepares the remaining pages in the background until finished() is true.
    TEST_F(PreviewTest, AnUnfinishedReportOpensOnItsFirstPageAndPreparesTheRest)
    {
        const int pages = prepare().pageCount();
        ASSERT_GT(pages, 3);
        PreviewWindow window(component, prepare(1), {});
        EXPECT_EQ(pageCountText(window), "de 1+");
        window.resize(1000, 700);
        window.show();
        // A page number being typed while pages arrive stays as typed.
        window.pageField()->setText(QStringLiteral("7"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.report().finished(); }));
        EXPECT_EQ(window.report().pageCount(), pages);
        EXPECT_EQ(pageCountText(window), QStringLiteral("de %1").arg(pages));
        EXPECT_EQ(window.pageField()->text(), "7");
        // The first page showed the count of its time; it is painted again with the real one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.view()->pagesPainted() >= 2; }));
        EXPECT_EQ(window.currentPage(), 0);
        window.completeOutline();
        EXPECT_EQ(window.outline()->topLevelItemCount(), 2);
    }

    // Every action that needs the last page or every page must first prepare them all on a window
    // that was never shown: finding the last footer, going to the last page, typing its number,
    // saving and quick export. After each one the label reads "de n".
    TEST_F(PreviewTest, WhatNeedsEveryPagePreparesThemFirst)
    {
        const int pages = prepare().pageCount();
        QTemporaryDir dir;
        // Sets the export folder to a temporary folder so that the quick export writes there; the
        // settings path was redirected in SetUp.
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Fast Reports"),
            QStringLiteral("quelvar"))
            .setValue(QStringLiteral("Preview/ExportFolder"), dir.path());
        const struct {
            const char* name;
            std::function<int(PreviewWindow&)> pagesReached; // what the action shows of the last page
        } cases[] = {
            { "find",
                [&](PreviewWindow& w) {
                    w.findField()->setText(QStringLiteral("Pág: %1 /").arg(pages));
                    return w.findNext().page + 1;
                } },
            { "last page",
                [](PreviewWindow& w) {
                    for (QAction* a : w.toolBar()->actions()) {
                        if (a->text() == QStringLiteral("Última"))
                            a->trigger();
                    }
                    return w.currentPage() + 1;
                } },
            { "page number",
                [&](PreviewWindow& w) {
                    w.pageField()->setText(QString::number(pages));
                    QTest::keyClick(w.pageField(), Qt::Key_Return);
                    return w.currentPage() + 1;
                } },
            { "save",
                [&](PreviewWindow& w) {
                    const QString path = dir.filePath(QStringLiteral("guardado.qvr"));
                    w.saveTo(path);
                    return loadReportFile(path).pageCount();
                } },
            { "quick export", [](PreviewWindow& w) { return pdfPages(w.quickExport()); } },
        };
        for (const auto& c : cases) {
            // Never shown, so nothing is prepared in the background.
            PreviewWindow window(component, prepare(1), {});
            EXPECT_EQ(c.pagesReached(window), pages) << c.name;
            EXPECT_EQ(pageCountText(window), QStringLiteral("de %1").arg(pages)) << c.name;
        }
    }

    // The answer lambda runs from a timer while the print dialog is open. It keeps trying every 10
    // ms until the dialog is the active modal widget, then fills the dialog's child widgets, found
    // by object name, with the last printer entry, the output path and the range pages-1 to pages.
    // Rejecting a dialog that stays open after accept lets the print action return either way.
    TEST_F(PreviewTest, PrintsTheChosenPagesToAPdfFileThroughThePrintDialog)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("impreso.pdf"));
        const int pages = prepare().pageCount();
        // Unfinished and never shown: printing prepares the last pages itself.
        PreviewWindow window(component, prepare(1), {});
        QStringList printers;
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return QTimer::singleShot(10, answer);
            auto* list = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            for (int i = 0; i < list->count(); ++i)
                printers << list->itemText(i);
            // With no printer installed, the file is what there is to print on.
            list->setCurrentIndex(list->count() - 1);
            dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(path);
            dialog->findChild<QRadioButton*>(QStringLiteral("printRange"))->setChecked(true);
            dialog->findChild<QSpinBox*>(QStringLiteral("to"))->setValue(pages);
            dialog->findChild<QSpinBox*>(QStringLiteral("from"))->setValue(pages - 1);
            dialog->accept();
            // A dialog that refuses what it was given must not keep the test waiting.
            if (dialog->isVisible())
                dialog->reject();
        };
        QTimer::singleShot(0, answer);
        for (QAction* a : window.toolBar()->actions()) {
            if (a->text() == QStringLiteral("Imprimir"))
                a->trigger();
        }
        ASSERT_FALSE(printers.isEmpty());
        EXPECT_TRUE(printers.last().contains(QStringLiteral("PDF"))) << printers.join(u',').toStdString();
        // Exactly the two chosen pages, recognised by their footers "Pág: n-1 / n" and "Pág: n /
        // n", and not the first page.
        ASSERT_EQ(pdfPages(path), 2);
        // On the paper of the report's pages.
        EXPECT_TRUE(
            toolOutput(QStringLiteral("pdfinfo"), { path }).contains(QStringLiteral("792 x 612 pts")));
        const QString text = toolOutput(QStringLiteral("pdftotext"), { path, QStringLiteral("-") });
        EXPECT_TRUE(text.contains(QStringLiteral("Pág: %1 / %2").arg(pages - 1).arg(pages)));
        EXPECT_TRUE(text.contains(QStringLiteral("Pág: %1 / %1").arg(pages)));
        EXPECT_FALSE(text.contains(QStringLiteral("Pág: 1 /")));
    }

} // namespace
} // namespace quelvar::testing
