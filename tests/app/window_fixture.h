// What the window tests share: scripted dialogs, a fixed clock, an installation in a temporary
// folder, and a window built on them.
#pragma once

#include "clock.h"
#include "dialogs.h"
#include "tfdm.h"
#include "tfresumen.h"

#include "prepared_report.h"
#include "report_component.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(QDate date, std::ostream* out) { *out << date.toString(Qt::ISODate).toStdString(); }
inline void PrintTo(const QRect& r, std::ostream* out)
{
    *out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace quelvar::testing {

struct DialogCall {
    enum class Kind { Message, Error, SaveFile };
    Kind kind;
    QString caption; // a save dialog's filter
    QString text; // a save dialog's file name
    int filterIndex = 0;
    bool operator==(const DialogCall&) const = default;
};
void PrintTo(const DialogCall& call, std::ostream* out);

// What a preview was asked to show.
struct PreviewCall {
    report::PreviewSettings settings;
    QString reportName;
    QStringList exportMenu;
    int pages = 0;
    QStringList firstPageTexts;
};

// Records the boxes instead of showing them, as if the user answered each at once.
class ScriptedDialogs : public Dialogs {
public:
    void message(const QString& text) override;
    void error(const QString& caption, const QString& text) override;
    void preview(report::ReportComponent& component, report::PreparedReport report,
        const report::PreviewHooks& hooks) override;
    bool design(report::ReportComponent& component, const Dataset* data) override;
    std::vector<DialogCall> calls;
    std::vector<PreviewCall> previews;
    // The definitions the designer was opened on, with the component's file name.
    std::vector<std::pair<QString, report::ReportDefinition>> designs;
    // Answers with the next of saveAnswers; nothing is a cancel.
    std::optional<SaveChoice> saveFile(
        const QString& filter, const QString& fileName, int filterIndex) override;
    std::deque<std::optional<SaveChoice>> saveAnswers;
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDate day)
        : day(day)
    {
    }
    QDate today() const override { return day; }
    QDate day;
};

// A temporary installation: the registry file (through QUELVAR_REGISTRY), SERVIDORES.cfg and the
// company databases below datos/.
class Installation {
public:
    Installation();
    ~Installation();

    QString dir() const { return m_dir.path(); }
    // A registry file whose key for the suite holds `values`; without the key when `withKey` is false.
    void writeRegistry(const QByteArray& values, bool withKey = true);
    void writeServerList(const QByteArray& bytes);
    void removeServerList();
    // Creates datos/<code>/quelvar.fdb, a demo company database, through the embedded engine.
    void createCompany(const QString& code, int rows = 5, bool withName = true);

private:
    QTemporaryDir m_dir;
    QByteArray m_previousRegistry;
};

class WindowTest : public ::testing::Test {
protected:
    // An installation whose server list names its own folder.
    void SetUp() override;

    void create(Dialogs& dialogs, const QStringList& arguments = { QStringLiteral("resumen-ventas-canal") });
    void create() { create(dialogs); }
    // Shows the window and waits until it is active, as the user finds it at start-up.
    void showActive();
    static QWidget* focus() { return QApplication::focusWidget(); }
    // A key typed where the focus is.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Fills company, user and password and puts the focus into the company field.
    void fillOrigin(const QString& company, const QString& user = QStringLiteral("ANA"),
        const QString& password = QStringLiteral("secreta"));

    Installation installation;
    Tfdm fdm;
    ScriptedDialogs dialogs;
    FixedClock clock { QDate(2011, 1, 31) };
    std::unique_ptr<TfResumen> window;
};

} // namespace quelvar::testing
