/*
 * Builds one demo installation per suite in a temporary folder and reads its company 001 rows
 * through isql. It then starts the batch program as a child process, either bare or under
 * script(1), and collects its exit code and output. SetUpTestSuite must run before installation(),
 * environment() or rows(), because s_installation is null until then and s_rows is filled only
 * there. Every run goes through finished(), which waits for the child, kills it if it hangs, and
 * fails the test if the password shows in either stream. The free functions wrap isql-fb,
 * pdftotext and plain file reads.
 */
#include "batch_fixture.h"

#include "ansi.h"
#include "company_database.h"
#include "dates.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace quelvar::testing {

namespace {

    // Owned here so that the folder lives from SetUpTestSuite to TearDownTestSuite, where reset
    // removes it.
    std::unique_ptr<QTemporaryDir> s_installation;
    // Filled once by SetUpTestSuite from isql's listing; tests read it only through rows().
    DemoRows s_rows;

    // Made the default locale, and used to write the dates handed to the listing procedure in
    // SetUpTestSuite.
    const QLocale kSpanish(QLocale::Spanish, QLocale::Colombia);

    // Wraps text in single quotes for a POSIX shell, each inner quote closed, escaped and
    // reopened: it's becomes 'it'\''s'.
    QString shellQuoted(const QString& text)
    {
        return u'\'' + QString(text).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    }

    // `seen` is output that was already read while waiting for a prompt; it goes in front of the
    // rest so none is lost. A crash or a kill gives exitCode -1.
    BatchResult finished(QProcess& p, const QStringList& arguments, const QByteArray& seen = {})
    {
        // Closing stdin gives a program that reads it end-of-file instead of leaving it waiting.
        p.closeWriteChannel();
        // Five minutes; on timeout the child is killed and waited for, so no process outlives the
        // test.
        if (!p.waitForFinished(300000)) {
            ADD_FAILURE() << "ventas-canal did not end: " << arguments.join(u' ').toStdString();
            p.kill();
            p.waitForFinished();
        }
        BatchResult r { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(seen + p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()) };
        // Both streams are checked on every run, so any test that starts the program also checks
        // that the password never leaks.
        EXPECT_FALSE(r.out.contains(kPassword)) << r.out.toStdString();
        EXPECT_FALSE(r.err.contains(kPassword)) << r.err.toStdString();
        return r;
    }

} // namespace

void BatchTest::SetUpTestSuite()
{
    // Set before any date below is formatted.
    QLocale::setDefault(kSpanish);
    // Made and read by programs of their own, so that this process opens no Firebird file that the
    // programs it starts would inherit.
    s_installation = std::make_unique<QTemporaryDir>();
    // Forty documents per company. An ASSERT that fails inside the helper only returns from the
    // helper, hence the HasFatalFailure check here.
    writeDemoInstallation(installation(), 40);
    if (::testing::Test::HasFatalFailure())
        return;

    // One FROM clause reused by three queries: the row count, the distinct channel names and the
    // client names, all over the demo period with 0 and 999999 as its range.
    const QString call
        = QStringLiteral("from rep_ventas_canal(8,0,999999,'%1','%2', 'N','N',0);\n")
              .arg(formatShortDate(firstDay(), kSpanish), formatShortDate(lastDay(), kSpanish));
    // With 'set list on', isql prints each column as a 'NAME value' line, which the loop below
    // parses.
    const QByteArray listed = isql(installation() + QStringLiteral("/datos/001/quelvar.fdb"), "ANA",
        ("set list on;\nselect count(*) as filas " + call + "select distinct nomcan " + call
            + "select nombre " + call)
            .toUtf8());
    // "NAME   value" lines, the text in the database's Windows-1252.
    static const QRegularExpression field(QStringLiteral("^(FILAS|NOMCAN|NOMBRE) +(.*)$"));
    // Lines that match none of the three names are skipped, such as blanks and headers.
    for (const QString& line : fromAnsi(listed).split(u'\n')) {
        const QRegularExpressionMatch m = field.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        // FILAS gives the count and every NOMCAN line adds one channel. Of the NOMBRE lines, only
        // the first that holds ñ or Ñ is kept, so later matches are ignored.
        if (m.captured(1) == u"FILAS")
            s_rows.count = m.captured(2).toLongLong();
        else if (m.captured(1) == u"NOMCAN")
            s_rows.channels << m.captured(2);
        else if (s_rows.clientWithEnye.isEmpty() && m.captured(2).contains(u'ñ', Qt::CaseInsensitive))
            s_rows.clientWithEnye = m.captured(2);
    }
}

void BatchTest::TearDownTestSuite() { s_installation.reset(); }

QString BatchTest::installation() { return s_installation->path(); }

QProcessEnvironment BatchTest::environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The registry file points the program at the demo installation, and QUELVAR_CLAVE supplies
    // the password, so no question is asked.
    env.insert(QStringLiteral("QUELVAR_REGISTRY"), installation() + QStringLiteral("/registro.reg"));
    env.insert(QStringLiteral("QUELVAR_CLAVE"), kPassword);
    env.insert(QStringLiteral("LANG"), QStringLiteral("es_CO.UTF-8"));
    // LC_ALL would override LANG. QUELVAR_SMTP_CLAVE is removed, so only tests that insert it give
    // the program a mail password.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("QUELVAR_SMTP_CLAVE"));
    return env;
}

QStringList BatchTest::demoArguments()
{
    return { QStringLiteral("--cia"), QStringLiteral("001"), QStringLiteral("--usuario"),
        QStringLiteral("ANA"), QStringLiteral("--fecha-inicial"), firstDay().toString(Qt::ISODate),
        QStringLiteral("--fecha-final"), lastDay().toString(Qt::ISODate) };
}

// Both days derive from today, so the calls in one run agree unless the date changes during it.
QDate BatchTest::firstDay() { return demo::defaultFirstDate(QDate::currentDate()); }
QDate BatchTest::lastDay() { return demo::defaultLastDate(QDate::currentDate()); }
const DemoRows& BatchTest::rows() { return s_rows; }

BatchResult BatchTest::run(const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // QUELVAR_BATCH_PROGRAM is a macro holding the program's path.
    p.start(QStringLiteral(QUELVAR_BATCH_PROGRAM), arguments);
    return finished(p, arguments);
}

BatchResult BatchTest::runOnTerminal(
    const QStringList& arguments, const QProcessEnvironment& env, const QString& answer)
{
    // Each part is quoted because script -c hands one command string to a shell.
    QStringList command { shellQuoted(QStringLiteral(QUELVAR_BATCH_PROGRAM)) };
    for (const QString& a : arguments)
        command << shellQuoted(a);
    QProcess p;
    p.setProcessEnvironment(env);
    // -q quiet, -e the child's exit code, -f output flushed as it comes, -c the command; the
    // typescript goes to /dev/null, so only what is read from script's stdout is kept.
    p.start(QStringLiteral("script"),
        { QStringLiteral("-qefc"), command.join(u' '), QStringLiteral("/dev/null") });
    QByteArray seen;
    // With no answer nothing is written, and finished() reads all the output at the end.
    if (!answer.isEmpty()) {
        // Typed only once the question shows, as a person would.
        while (!seen.contains("Contraseña") && p.waitForReadyRead(60000))
            seen += p.readAllStandardOutput();
        // If the prompt never shows, because a read waited 60 s in vain, the answer is written
        // anyway and the assertions judge the result.
        p.write(answer.toUtf8() + '\n');
        p.waitForBytesWritten();
    }
    return finished(p, arguments, seen);
}

// Five minutes for the demo program, with its stderr shown on failure. The ASSERT returns only
// from here, so callers check HasFatalFailure.
void writeDemoInstallation(const QString& dir, int documents)
{
    QProcess demo;
    demo.start(QStringLiteral(QUELVAR_DEMO_PROGRAM), { dir, QString::number(documents) });
    ASSERT_TRUE(demo.waitForFinished(300000) && demo.exitCode() == 0)
        << demo.readAllStandardError().toStdString();
}

QByteArray isql(const QString& file, const QByteArray& user, const QByteArray& script)
{
    QProcess p;
    // The script is fed through stdin, which closing the write channel ends.
    p.start(QStringLiteral("isql-fb"),
        { QStringLiteral("-q"), QStringLiteral("-user"), QString::fromLatin1(user),
            QStringLiteral("-password"), QStringLiteral("cualquiera"), file });
    p.write(script);
    p.closeWriteChannel();
    // A nonzero exit or any text on stderr fails the test, yet stdout is returned either way.
    const bool ran = p.waitForFinished(120000) && p.exitCode() == 0;
    const QByteArray errors = p.readAllStandardError();
    EXPECT_TRUE(ran && errors.isEmpty()) << errors.toStdString();
    return p.readAllStandardOutput();
}

QString pdfText(const QString& path)
{
    QProcess p;
    // -layout keeps the columns in place and '-' sends the text to stdout. The result is empty on
    // failure or after a minute.
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparisons with it fail instead of
    // crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray withoutCreationDate(QByteArray pdf)
{
    // Removes the whole /CreationDate entry, whose D: value holds digits, Z, +, - and apostrophes.
    // Latin-1 maps each byte to one character and back, so the binary streams survive the round
    // trip.
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[0-9Z+\\-']*\\)"));
    return QString::fromLatin1(pdf).remove(date).toLatin1();
}

} // namespace quelvar::testing
