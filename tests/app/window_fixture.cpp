/*
 * Implements the shared window-test fixture. ScriptedDialogs appends each message, error and save
 * request to calls, each preview to previews and each designer request to designs, and takes save
 * answers from a queue. Installation points QUELVAR_REGISTRY at a registry file in its temporary
 * folder for its lifetime, and writes the server list and demo company databases there.
 * WindowTest::SetUp writes a registry naming that folder and a server list holding it; create then
 * builds the window on fdm, the arguments, the dialogs and the fixed clock.
 */
#include "window_fixture.h"

#include "company_database.h"
#include "engine.h"
#include "preview_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace quelvar::testing {

void PrintTo(const DialogCall& call, std::ostream* out)
{
    // Indexed by the Kind value, so the order must stay Message, Error, SaveFile.
    const char* kinds[] = { "message(", "error(", "saveFile(" };
    *out << kinds[int(call.kind)] << call.caption.toStdString() << ", " << call.text.toStdString();
    // Only save calls carry a meaningful filter index.
    if (call.kind == DialogCall::Kind::SaveFile)
        *out << ", " << call.filterIndex;
    *out << ")";
}

void ScriptedDialogs::message(const QString& text)
{
    // Messages take the program title as their caption, which the tests compare against.
    calls.push_back({ DialogCall::Kind::Message, programTitle(), text });
}

void ScriptedDialogs::error(const QString& caption, const QString& text)
{
    calls.push_back({ DialogCall::Kind::Error, caption, text });
}

void ScriptedDialogs::preview(
    report::ReportComponent& component, report::PreparedReport report, const report::PreviewHooks& hooks)
{
    // The preview would prepare what the run left for it.
    report::continuePreparation(report);
    // Records the settings, report name and page count, then each export filter's menu text and
    // the text of every item on the first page.
    PreviewCall call { component.preview, hooks.reportName, {}, report.pageCount(), {} };
    for (const report::ExportFilter* filter : hooks.filters)
        call.exportMenu.push_back(filter->menuText());
    for (const report::PageItem& item : report.page(0).items)
        call.firstPageTexts.push_back(item.text);
    previews.push_back(std::move(call));
}

bool ScriptedDialogs::design(report::ReportComponent& component, const Dataset*)
{
    designs.emplace_back(component.fileName(), component.definition);
    // Records the component's file name and definition, then answers false.
    return false;
}

std::optional<SaveChoice> ScriptedDialogs::saveFile(
    const QString& filter, const QString& fileName, int filterIndex)
{
    calls.push_back({ DialogCall::Kind::SaveFile, filter, fileName, filterIndex });
    // An unscripted save dialog fails the test and is answered as a cancel.
    if (saveAnswers.empty()) {
        ADD_FAILURE() << "a save dialog that no test expected";
        return std::nullopt;
    }
    // Answers are consumed in order, one per dialog.
    const std::optional<SaveChoice> answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

Installation::Installation()
    : m_previousRegistry(qgetenv("QUELVAR_REGISTRY"))
{
    qputenv("QUELVAR_REGISTRY", QFile::encodeName(m_dir.filePath(QStringLiteral("registro.reg"))));
}

Installation::~Installation()
{
    // An empty previous value counts as unset, so the variable is removed rather than set empty.
    if (m_previousRegistry.isEmpty())
        qunsetenv("QUELVAR_REGISTRY");
    else
        qputenv("QUELVAR_REGISTRY", m_previousRegistry);
}

// Overwrites the whole file: the editor header, one key line and the given value lines, all with
// CRLF endings. When withKey is false, the key line names a sibling key instead.
void Installation::writeRegistry(const QByteArray& values, bool withKey)
{
    QFile file(m_dir.filePath(QStringLiteral("registro.reg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Windows Registry Editor Version 5.00\r\n\r\n");
    file.write(withKey ? "[HKEY_LOCAL_MACHINE\\Software\\Dravon\\Quelvar2011]\r\n"
                       : "[HKEY_LOCAL_MACHINE\\Software\\Dravon\\Otro]\r\n");
    file.write(values);
}

void Installation::writeServerList(const QByteArray& bytes)
{
    QFile file(m_dir.filePath(QStringLiteral("SERVIDORES.cfg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void Installation::removeServerList() { QFile::remove(m_dir.filePath(QStringLiteral("SERVIDORES.cfg"))); }

void Installation::createCompany(const QString& code, int rows, bool withName)
{
    const QString folder = m_dir.filePath(QStringLiteral("datos/") + code);
    ASSERT_TRUE(QDir().mkpath(folder));
    demo::CompanyOptions options;
    options.rows = rows;
    if (withName)
        options.companyName = QStringLiteral("Compañía de Pruebas S.A.S.");
    // The database's today matches the fixture clock's day, so the demo sales fall around the
    // clock's month.
    options.today = QDate(2011, 1, 31);
    demo::createCompanyDatabase(folder + QStringLiteral("/quelvar.fdb"), options);
}

void WindowTest::SetUp()
{
    // The installation directory value names the temporary folder, and the server list's only line
    // is that same folder.
    installation.writeRegistry("\"Directorio\"=\"" + QFile::encodeName(installation.dir()) + "\"\r\n");
    installation.writeServerList(QFile::encodeName(installation.dir()) + "\r\n");
}

void WindowTest::create(Dialogs& dialogs, const QStringList& arguments)
{
    // The new window is built before the unique_ptr assignment destroys any earlier one.
    window = std::make_unique<TfResumen>(fdm, arguments, dialogs, clock);
}

void WindowTest::showActive()
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

void WindowTest::press(int key, Qt::KeyboardModifiers modifiers)
{
    // Fails when no widget has focus, for example when the window is not active.
    ASSERT_NE(focus(), nullptr);
    QTest::keyClick(focus(), Qt::Key(key), modifiers);
}

void WindowTest::fillOrigin(const QString& company, const QString& user, const QString& password)
{
    window->Tusua->setText(user);
    window->TClave->setText(password);
    window->Cia->setText(company);
    // Focus is set last so that CiaExit or a following key press acts from the company field.
    window->Cia->setFocus();
}

} // namespace quelvar::testing
