/*
 * Runs report preparation, preview and design against calls recorded by the fixture's dialogs.
 * SetUp mirrors the query tests with a smaller sales company; writeTemplate saves a definition
 * into the installation's Facturacion/Reportes folder, connectTo connects and loads the sales, and
 * lines reads a text object from the definition RLista currently holds. The usual order is
 * connectTo, then prepararReporte, which loads the template and fills its texts, then
 * mostrarReporte, which opens the preview. The tests cover which template the detail box picks,
 * which objects are filled, the messages for missing or broken templates, and the design button,
 * which works without a connection.
 */
#include "installation.h"
#include "listing.h"
#include "speed_button.h"
#include "template_file.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>

namespace quelvar::testing {
namespace {

    using report::ReportDefinition;

    class ReportRunTest : public WindowTest {
    protected:
        // The demo procedure reads the dates as a Spanish user sends them.
        void SetUp() override
        {
            m_locale = QLocale();
            QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
            WindowTest::SetUp();
            installation.createCompany("001", 12);
            installation.createCompany("002", 3, false);
            create();
        }
        void TearDown() override { QLocale::setDefault(m_locale); }
        QLocale m_locale;
        QString templateFolder() const
        {
            return installation.dir() + QStringLiteral("/Facturacion/Reportes");
        }
        void writeTemplate(const char* name, const ReportDefinition& definition)
        {
            // mkpath creates every missing folder on the way, so writing a template needs no prior
            // setup.
            QDir().mkpath(templateFolder());
            report::saveTemplate(definition, templateFolder() + u'/' + QString::fromLatin1(name));
        }
        void connectTo(const QString& company)
        {
            fillOrigin(company);
            window->CiaExit(window.get());
            window->EFecIni->setDate(QDate(2010, 11, 1));
            window->Desde->setText("0");
            window->Hasta->setText("999999");
            // A fatal assertion inside a helper only returns from the helper, so the calling test
            // goes on even when no rows were loaded.
            ASSERT_GT(window->consultarVentas(), 0);
        }
        const QStringList& lines(const char* name)
        {
            // This reads the definition RLista currently holds, so it only shows filled texts
            // after prepararReporte.
            return report::findTextObject(window->RLista.definition, QString::fromUtf8(name))->lines;
        }
    };

    // The listing with one object renamed, so the two templates can be told apart.
    ReportDefinition marked(const QString& mark)
    {
        // Memo20 gets the mark as its text, so the preview and the designer show which file was
        // loaded.
        ReportDefinition d = report::salesListing();
        report::setText(*report::findTextObject(d, u"Memo20"), mark);
        return d;
    }

    // Without any prepararReporte call, the component holds the built-in listing and the stated
    // preview settings.
    TEST_F(ReportRunTest, ComponentStartsWithTheListingAndItsPreviewSettings)
    {
        EXPECT_EQ(window->RLista.definition, report::salesListing());
        const report::PreviewSettings& p = window->RLista.preview;
        EXPECT_EQ(p.buttons, report::PreviewButtons(0xFFF));
        EXPECT_EQ(p.zoom, 1.0);
        EXPECT_TRUE(p.modal);
        EXPECT_TRUE(p.maximized);
        EXPECT_EQ(p.settingsLocation, "\\Software\\Fast Reports");
        EXPECT_EQ(window->frxDBDataset1.name, "frxDBDataset1");
    }

    TEST_F(ReportRunTest, DetailBoxChoosesTheTemplateAndThePreviewShowsItFilled)
    {
        // Both templates exist, each with its own mark, so only the chosen file can put its mark
        // on the first page.
        writeTemplate("ventascanal.fr3", marked("SIN DETALLE"));
        writeTemplate("ventascanaldet.fr3", marked("CON DETALLE"));
        connectTo("001");
        window->Tit->setText("Ventas de enero");
        for (const bool detail : { false, true }) {
            window->ckdetalle->setChecked(detail);
            // Cleared on every pass, so the check below counts only this pass's preview.
            dialogs.previews.clear();
            window->prepararReporte();
            window->mostrarReporte();
            EXPECT_TRUE(
                window->RLista.fileName().endsWith(detail ? "ventascanaldet.fr3" : "ventascanal.fr3"));
            ASSERT_EQ(dialogs.previews.size(), 1u);
            const PreviewCall& shown = dialogs.previews.front();
            EXPECT_GE(shown.pages, 1);
            // The report name is the template's file name without its .fr3 extension.
            EXPECT_EQ(shown.reportName, detail ? "ventascanaldet" : "ventascanal");
            EXPECT_EQ(shown.settings, window->RLista.preview);
            for (const char* text : { "Compañía de Pruebas S.A.S.", "Ventas de enero", "Impreso por:ANA",
                     "QUELvar versión 2011", detail ? "CON DETALLE" : "SIN DETALLE" })
                EXPECT_TRUE(shown.firstPageTexts.contains(QString::fromUtf8(text))) << text;
            // The PDF filter is the last of the export menu; e-mail follows the matrix-printer text.
            ASSERT_FALSE(shown.exportMenu.isEmpty());
            EXPECT_EQ(shown.exportMenu.back(), "Archivo PDF...");
            const qsizetype mail = shown.exportMenu.indexOf("Correo electrónico...");
            ASSERT_GT(mail, 0);
            // The e-mail entry may sit at index 1 to 3, but must always come right after the
            // matrix-printer text entry.
            EXPECT_LE(mail, 3);
            EXPECT_EQ(shown.exportMenu[mail - 1], "Texto para impresora matricial...");
        }
        EXPECT_TRUE(dialogs.calls.empty());
    }

    TEST_F(ReportRunTest, FillsTheFirstObjectOfEachNameWhateverItsCase)
    {
        ReportDefinition d = report::salesListing();
        report::ReportPage& page = d.pages.front();
        report::Band& title = page.bands.front();
        // Renamed in other letter cases, a second "Tit" after the first, and no "Version".
        report::findTextObject(d, u"NomCia")->name = QStringLiteral("NOMCIA");
        report::findTextObject(d, u"Usuario")->name = QStringLiteral("usuario");
        report::ReportObject second = *report::findTextObject(d, u"Tit");
        second.lines = QStringList { QStringLiteral("segundo") };
        // The copy goes to the end of the title band, after the original, so it is the second
        // object named Tit and must keep "segundo".
        title.objects.push_back(second);
        // Renamed to "Versión", the object no longer matches the name that is filled, so it keeps
        // its design text.
        report::findTextObject(d, u"Version")->name = QStringLiteral("Versión");
        writeTemplate("ventascanal.fr3", d);
        connectTo("001");
        struct Case {
            QString title, user;
            QStringList titLines, userLines;
        };
        const Case cases[] = {
            { QStringLiteral("Título"), QStringLiteral("ANA"), { QStringLiteral("Título") },
                { QStringLiteral("Impreso por:ANA") } },
            { QString(), QString(), {}, { QStringLiteral("Impreso por:") } },
        };
        for (const Case& c : cases) {
            window->Tit->setText(c.title);
            window->Tusua->setText(c.user);
            window->prepararReporte();
            EXPECT_EQ(lines("NomCia"), QStringList { QStringLiteral("Compañía de Pruebas S.A.S.") });
            EXPECT_EQ(lines("Tit"), c.titLines);
            EXPECT_EQ(lines("usuario"), c.userLines);
            const auto& objects = window->RLista.definition.pages.front().bands.front().objects;
            EXPECT_EQ(objects.back().lines, QStringList { QStringLiteral("segundo") });
            EXPECT_EQ(lines("Versión"), QStringList { QStringLiteral("QUELvar") });
        }
        EXPECT_TRUE(dialogs.calls.empty());
    }

    TEST_F(ReportRunTest, CompanyLookupRunsOnlyWhenTheTemplateHasNomCia)
    {
        // Company 002 has no name in its configuration, so a lookup shows its error box.
        for (const bool withNomCia : { false, true }) {
            ReportDefinition d = report::salesListing();
            // Without NomCia the template gives the lookup nothing to fill, so company 002's
            // missing name never surfaces.
            if (!withNomCia)
                report::findTextObject(d, u"NomCia")->name = QStringLiteral("Empresa");
            writeTemplate("ventascanal.fr3", d);
            connectTo("002");
            dialogs.calls.clear();
            window->prepararReporte();
            const std::vector<DialogCall> expected = withNomCia
                ? std::vector<DialogCall> { { DialogCall::Kind::Error, QStringLiteral("Error"),
                    QStringLiteral("No se encontró la configuración NOMBRE COMPAÑIA") } }
                : std::vector<DialogCall> {};
            EXPECT_EQ(dialogs.calls, expected) << "NomCia " << withNomCia;
            if (withNomCia) {
                // After the failed lookup the NomCia object is left with no lines.
                EXPECT_TRUE(lines("NomCia").isEmpty());
            }
        }
    }

    TEST_F(ReportRunTest, MissingTemplateIsNamedThenAnEmptyPreviewOpens)
    {
        connectTo("001");
        window->prepararReporte();
        // No template was written: the one message must name the full path of the expected file,
        // and the definition is left empty.
        const QString file = installationFile(installation.dir(), relative::ListingTemplate);
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Kind::Message);
        EXPECT_TRUE(dialogs.calls[0].text.contains(file)) << dialogs.calls[0].text.toStdString();
        EXPECT_EQ(window->RLista.definition, ReportDefinition());
        window->mostrarReporte();
        ASSERT_EQ(dialogs.previews.size(), 1u);
        // The preview still opens, with zero pages.
        EXPECT_EQ(dialogs.previews[0].pages, 0);
    }

    TEST_F(ReportRunTest, UnreadableTemplateGivesOneMessageAndGoesOn)
    {
        QDir().mkpath(templateFolder());
        QByteArray bytes = report::templateBytes(report::salesListing());
        // Half of a valid template gives a file that cannot be read through to its end.
        bytes.truncate(bytes.size() / 2);
        QFile file(templateFolder() + QStringLiteral("/ventascanal.fr3"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        connectTo("001");
        window->prepararReporte();
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_TRUE(dialogs.calls[0].text.startsWith("Errores al leer la plantilla"));
        // After the single message, the pages read before the break are kept in the definition.
        EXPECT_FALSE(window->RLista.definition.pages.empty());
    }

    TEST_F(ReportRunTest, DesignButtonLoadsItsTemplateEveryTimeWithoutConnection)
    {
        writeTemplate("ventasvendgr.fr3", marked("DISEÑO"));
        showActive();
        for (int use = 0; use < 2; ++use) {
            // What the designer left in memory is not what the next use opens.
            window->RLista.definition = ReportDefinition();
            // The window was never connected, and the click goes through the button, not through
            // its handler.
            QTest::mouseClick(window->SpeedButton5, Qt::LeftButton);
        }
        ASSERT_EQ(dialogs.designs.size(), 2u);
        for (const auto& [fileName, definition] : dialogs.designs) {
            EXPECT_TRUE(fileName.endsWith("ventasvendgr.fr3"));
            EXPECT_EQ(definition, marked("DISEÑO"));
        }
        EXPECT_TRUE(dialogs.calls.empty());
        // Designing leaves the window open and shows no message.
        EXPECT_TRUE(window->isVisible());
    }

    TEST_F(ReportRunTest, DesignWithTheTemplateMissingOpensAnEmptyDesigner)
    {
        // With no template on disk, the handler opens the designer on an empty definition and
        // shows no message about the missing file.
        window->SpeedButton5Click(window.get());
        ASSERT_EQ(dialogs.designs.size(), 1u);
        EXPECT_EQ(dialogs.designs[0].second, ReportDefinition());
        EXPECT_TRUE(dialogs.calls.empty());
    }

} // namespace
} // namespace quelvar::testing
