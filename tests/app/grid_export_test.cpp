// The file export of the window: the save dialog, the file name that the filter gives, the kind
// written, a cancel and a file that cannot be created.
#include "ansi.h"
#include "event_guard.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <cerrno>

namespace quelvar {
// Lets googletest print a SaveChoice as its file name and filter index when an expectation on one
// fails.
inline void PrintTo(const SaveChoice& c, std::ostream* out)
{
    *out << c.fileName.toStdString() << " @" << c.filterIndex;
}
} // namespace quelvar

namespace quelvar::testing {
namespace {

    // Pairs of description and pattern separated by '|'. The 1-based filter index picks among the
    // five: 1 text, 2 CSV, 3 HTML, 4 RTF, 5 .xls.
    const QString kFilter = QStringLiteral(
        "Archivo texto (*.txt)|*.TXT|Valores separados por comas (*.csv)|*.CSV|Archivo HTML (*.htm)|*.HTM|"
        "Texto con formato (*.rtf)|*.RTF|Libro de Microsoft Excel (*.xls)|*.XLS");

    // A file that will not open records a failure without stopping the test, and the caller gets
    // an empty array.
    QByteArray readAll(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    class GridExportTest : public WindowTest {
    protected:
        void SetUp() override
        {
            m_locale = QLocale();
            // Set before the window is built, so dates and numbers take the Spanish (Colombia)
            // forms; TearDown puts back the default found here.
            QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
            WindowTest::SetUp();
            installation.createCompany("001", 7);
            create();
        }
        void TearDown() override { QLocale::setDefault(m_locale); }

        // The query step of an export run over the demo company's three months.
        qsizetype query()
        {
            // CiaExit is called directly, as when the company field is left, and connects to
            // company 001. The code range 0 to 999999 takes in every row of the period, and the
            // row count is returned.
            fillOrigin("001");
            window->CiaExit(window.get());
            window->EFecIni->setDate(QDate(2010, 11, 1));
            window->EFecfin->setDate(QDate(2011, 1, 31));
            window->Desde->setText("0");
            window->Hasta->setText("999999");
            return window->consultarVentas();
        }
        QStringList written() const
        {
            // Hidden entries included, so a stray file of any name shows up.
            return QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        }
        DialogCall saveCall(int filterIndex) const
        {
            // The default name is always "VtasxVNDG"; only the filter index the dialog opens with
            // varies.
            return { DialogCall::Kind::SaveFile, kFilter, "VtasxVNDG", filterIndex };
        }

        QLocale m_locale;
        QTemporaryDir out;
    };

    TEST_F(GridExportTest, TheFilterIndexAloneChoosesTheKindAndTheExtension)
    {
        // The filter index alone picks the content. The name keeps its ending when it already ends
        // in that filter's extension letters, compared without ASCII case and dot or not:
        // "ventastxt" stays and "listado.HtM" stays. Otherwise the extension is appended, so
        // "ventas.csv" with index 1 becomes "ventas.csv.txt".
        const qsizetype rows = query();
        ASSERT_GT(rows, 0);
        const struct {
            QString chosen;
            int filterIndex;
            QString file;
            QByteArray begins;
        } cases[] = {
            { "VtasxVNDG", 1, "VtasxVNDG.txt", "CODCAN\tNOMCAN\t" },
            { "informe.XLS", 5, "informe.XLS", QByteArray::fromHex("0900040002001000") },
            { "ventas.csv", 1, "ventas.csv.txt", "CODCAN\tNOMCAN\t" },
            { "ventastxt", 1, "ventastxt", "CODCAN\tNOMCAN\t" },
            { "ab", 2, "ab.csv", "\"CODCAN\";\"NOMCAN\";" },
            // Only the ASCII letters are compared without case: the long s is no S.
            { QStringLiteral("informe.cſv"), 2, QStringLiteral("informe.cſv.csv"), "\"CODCAN\";" },
            { "listado.HtM", 3, "listado.HtM", "<!DOCTYPE HTML PUBLIC" },
            { "x", 4, "x.rtf", "{\\rtf1\\ansi\\ansicpg1252" },
        };
        // The dialog opens with the index chosen at the previous showing, starting from 1. So each
        // case expects the index of the case before it.
        int shownIndex = 1;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.chosen.toStdString());
            dialogs.calls.clear();
            dialogs.saveAnswers = { SaveChoice { out.filePath(c.chosen), c.filterIndex } };
            window->seleccionartodo();
            window->guardarseleccion();
            // The name is set anew before every showing; the filter stays as the user left it.
            EXPECT_EQ(dialogs.calls, std::vector { saveCall(shownIndex) });
            shownIndex = c.filterIndex;
            const QString file = out.filePath(c.file);
            const QByteArray bytes = readAll(file);
            EXPECT_TRUE(bytes.startsWith(c.begins)) << bytes.left(40).toStdString();
            // After this one file is removed the folder must be empty, which shows that exactly
            // one file was written.
            QFile::remove(file);
            EXPECT_EQ(written(), QStringList());
        }
    }

    // A header of the grid's field names, then one line per row with the display texts of its 21
    // fields joined by tabs. Splitting on CR LF must give rows + 1 pieces, so nothing follows the
    // last row.
    TEST_F(GridExportTest, TextHoldsEveryRowOfTheQuery)
    {
        const qsizetype rows = query();
        dialogs.saveAnswers = { SaveChoice { out.filePath("VtasxVNDG"), 1 } };
        window->seleccionartodo();
        window->guardarseleccion();
        const QStringList lines = fromAnsi(readAll(out.filePath("VtasxVNDG.txt"))).split("\r\n");
        ASSERT_EQ(lines.size(), rows + 1);
        EXPECT_EQ(lines[0].split(u'\t'), exportGridFields());
        for (qsizetype r = 0; r < rows; ++r) {
            QStringList cells;
            for (int f = 0; f < 21; ++f)
                cells << window->CRepcliente.displayText(r, f);
            EXPECT_EQ(lines[r + 1], cells.join(u'\t')) << "row " << r;
        }
    }

    TEST_F(GridExportTest, CancelledDialogWritesNothing)
    {
        query();
        // A cancel is answered by an empty optional: the dialog shows once, nothing is written,
        // and the kept filter index stays 1.
        dialogs.saveAnswers = { std::nullopt };
        window->seleccionartodo();
        window->guardarseleccion();
        EXPECT_EQ(dialogs.calls, std::vector { saveCall(1) });
        EXPECT_EQ(written(), QStringList());
        EXPECT_EQ(window->SaveDialog1.FilterIndex, 1);
    }

    // The folder "no-existe" does not exist, so creating the file fails. guarded turns the throw
    // into the second call, after the save dialog. Its text names the path with ".txt" appended,
    // in native separators, then the system's reason for ENOENT and the full stop.
    TEST_F(GridExportTest, AFileThatCannotBeCreatedEndsInTheDefaultErrorBox)
    {
        query();
        const QString fileName = out.filePath("no-existe/VtasxVNDG.txt");
        dialogs.saveAnswers = { SaveChoice { out.filePath("no-existe/VtasxVNDG"), 1 } };
        guarded(dialogs, [this] {
            window->seleccionartodo();
            window->guardarseleccion();
        });
        ASSERT_EQ(dialogs.calls.size(), 2u);
        // The system's reason comes in the user's language.
        EXPECT_EQ(dialogs.calls[1],
            (DialogCall { DialogCall::Kind::Error, programTitle(),
                "Cannot create file \"" + QDir::toNativeSeparators(fileName) + "\". "
                    + qt_error_string(ENOENT) + "." }));
        EXPECT_EQ(written(), QStringList());
    }

    // Selecting all takes effect only after a query that returned rows. Before any query, and
    // after the 500000 to 500001 range returns none, the grid stays unselected.
    TEST_F(GridExportTest, RowsAreSelectedOnlyWhenTheQueryReturnedSome)
    {
        window->seleccionartodo();
        EXPECT_FALSE(window->DBGridEh1.allSelected());
        fillOrigin("001");
        window->CiaExit(window.get());
        window->Desde->setText("500000");
        window->Hasta->setText("500001");
        ASSERT_EQ(window->consultarVentas(), 0);
        window->seleccionartodo();
        EXPECT_FALSE(window->DBGridEh1.allSelected());
        ASSERT_GT(query(), 0);
        window->seleccionartodo();
        EXPECT_TRUE(window->DBGridEh1.allSelected());
    }

    // Answers the save dialog that opens, after noting how it was set up.
    struct SeenDialog {
        QStringList filters;
        QString selectedFilter;
        QString fileName;
        QString defaultSuffix;
        // Starts true, so the check fails unless a dialog was really seen with
        // DontConfirmOverwrite set.
        bool confirmsOverwrite = true;
        bool saves = false;
        bool questionAsked = false;
    };

    TEST(QtSaveDialog, ShowsTheFilterInQtsFormAndNeverAsksBeforeReplacing)
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath("informe.XLS");
        QFile(existing).open(QIODevice::WriteOnly);
        SeenDialog seen;
        QTimer timer;
        // A message box at any moment can only be an overwrite question, so it is noted and
        // rejected. On first sight the dialog's setup is recorded, the fifth filter is chosen and
        // an existing file's path is typed. A dialog still open after that answer is rejected.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen.questionAsked = true;
                box->reject();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog || !dialog->isVisible())
                return;
            // Still open after the answer: a question kept it open.
            if (!seen.filters.isEmpty()) {
                dialog->reject();
                return;
            }
            seen.filters = dialog->nameFilters();
            seen.selectedFilter = dialog->selectedNameFilter();
            auto* fileNameEdit = dialog->findChild<QLineEdit*>("fileNameEdit");
            seen.fileName = fileNameEdit->text();
            seen.defaultSuffix = dialog->defaultSuffix();
            seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            seen.saves = dialog->acceptMode() == QFileDialog::AcceptSave;
            dialog->selectNameFilter(dialog->nameFilters().at(4));
            // As the user types it.
            fileNameEdit->setText(existing);
            // Queued: a question would open inside, where this timer cannot answer it.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        timer.start(20);
        QtDialogs dialogs;
        // Opened at index 2, so the CSV filter is preselected. The choice returns the typed path
        // unchanged with index 5, and no overwrite question was asked.
        const std::optional<SaveChoice> choice = dialogs.saveFile(kFilter, "VtasxVNDG", 2);
        EXPECT_EQ(seen.filters,
            QStringList({ "Archivo texto (*.txt)", "Valores separados por comas (*.csv)",
                "Archivo HTML (*.htm)", "Texto con formato (*.rtf)", "Libro de Microsoft Excel (*.xls)" }));
        EXPECT_EQ(seen.selectedFilter, "Valores separados por comas (*.csv)");
        EXPECT_EQ(seen.fileName, "VtasxVNDG");
        EXPECT_EQ(seen.defaultSuffix, "");
        EXPECT_FALSE(seen.confirmsOverwrite);
        EXPECT_TRUE(seen.saves);
        EXPECT_FALSE(seen.questionAsked);
        EXPECT_EQ(choice, (SaveChoice { existing, 5 }));
    }

    TEST(QtSaveDialog, FiltersInQtsForm)
    {
        // Each description becomes "description (patterns)", with ';' turned into blanks. A
        // description that already holds a list in parentheses stays as written, and its own
        // patterns are dropped.
        EXPECT_EQ(qtNameFilters("Texto (*.txt)|*.TXT|Todos|*.*|Imágenes|*.png;*.jpg"),
            QStringList({ "Texto (*.txt)", "Todos (*.*)", "Imágenes (*.png *.jpg)" }));
    }

} // namespace
} // namespace quelvar::testing
