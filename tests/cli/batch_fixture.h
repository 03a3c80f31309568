// What the batch command's tests share: a demo installation, the program run as a scheduler runs
// it (no terminal), and what the rows of the demo company hold.
#pragma once

#include <QDate>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace quelvar::testing {

// The database password of every run: it must never show in anything the program prints.
inline const QString kPassword = QStringLiteral("Clave-Secreta-4711");

struct BatchResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// What the demo rows of company 001 over the whole demo period hold.
struct DemoRows {
    qsizetype count = 0;
    QStringList channels;
    QString clientWithEnye; // a client's name with ñ or Ñ
};

class BatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // Companies 001 and 002 of a demo installation dated around today, found through its
    // registry file.
    static QString installation();
    // The registry file named, the password in QUELVAR_CLAVE, Spanish dates and numbers.
    static QProcessEnvironment environment();
    // --cia 001, --usuario ANA and the whole demo period.
    static QStringList demoArguments();
    static QDate firstDay();
    static QDate lastDay();
    static const DemoRows& rows();

    // Runs the program without a terminal; a password in its output fails the test.
    static BatchResult run(const QStringList& arguments, const QProcessEnvironment& env = environment());
    // The same on a terminal of its own (script(1)): `out` is what the terminal showed. `answer`
    // is typed once the program asks for a password.
    static BatchResult runOnTerminal(const QStringList& arguments,
        const QProcessEnvironment& env = environment(), const QString& answer = {});

    QString outPath(const QString& name) const { return m_out.filePath(name); }

private:
    QTemporaryDir m_out;
};

// A demo installation written into `dir` by the demo program (companies 001 and 002), with
// `documents` documents each.
void writeDemoInstallation(const QString& dir, int documents);
// Runs `script` with isql on a company database file through the embedded engine, in a program of
// its own; what isql printed. An error fails the test.
QByteArray isql(const QString& file, const QByteArray& user, const QByteArray& script);

// The text of a PDF as pdftotext reads it; empty when it cannot.
QString pdfText(const QString& path);
QByteArray fileBytes(const QString& path);
// The PDF's bytes without what changes from one writing to the next: its creation date.
QByteArray withoutCreationDate(QByteArray pdf);

} // namespace quelvar::testing
