#include "batch_fixture.h"

#include "company_database.h"
#include "demo_installation.h"
#include "sales_query.h"
#include "sales_report.h"
#include "tfdm.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace quelvar::testing {

namespace {

    std::unique_ptr<QTemporaryDir> s_installation;
    DemoRows s_rows;

    const QLocale kSpanish(QLocale::Spanish, QLocale::Colombia);

    QString shellQuoted(const QString& text)
    {
        return u'\'' + QString(text).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    }

    BatchResult finished(QProcess& p, const QStringList& arguments, const QByteArray& seen = {})
    {
        p.closeWriteChannel();
        if (!p.waitForFinished(300000)) {
            ADD_FAILURE() << "ventas-canal did not end: " << arguments.join(u' ').toStdString();
            p.kill();
            p.waitForFinished();
        }
        BatchResult r { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(seen + p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()) };
        EXPECT_FALSE(r.out.contains(kPassword)) << r.out.toStdString();
        EXPECT_FALSE(r.err.contains(kPassword)) << r.err.toStdString();
        return r;
    }

} // namespace

void BatchTest::SetUpTestSuite()
{
    QLocale::setDefault(kSpanish);
    s_installation = std::make_unique<QTemporaryDir>();
    demo::writeInstallation(installation(), 40, QDate::currentDate());

    Tfdm fdm;
    connectCompany(fdm.Quelvar, installation(), QStringLiteral("001"), QStringLiteral("ANA"), kPassword);
    Dataset sales(salesRecordFields());
    s_rows.count = querySales(sales, fdm.Quelvar,
        { QStringLiteral("0"), QStringLiteral("999999"), firstDay(), lastDay(), false }, kSpanish);
    const int channel = sales.fieldIndex(u"NOMCAN");
    const int client = sales.fieldIndex(u"NOMBRE");
    for (qsizetype row = 0; row < sales.rowCount(); ++row) {
        if (!s_rows.channels.contains(sales.text(row, channel)))
            s_rows.channels << sales.text(row, channel);
        const QString name = sales.text(row, client);
        if (s_rows.clientWithEnye.isEmpty() && name.contains(u'ñ', Qt::CaseInsensitive))
            s_rows.clientWithEnye = name;
    }
}

void BatchTest::TearDownTestSuite() { s_installation.reset(); }

QString BatchTest::installation() { return s_installation->path(); }

QProcessEnvironment BatchTest::environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUELVAR_REGISTRY"), installation() + QStringLiteral("/registro.reg"));
    env.insert(QStringLiteral("QUELVAR_CLAVE"), kPassword);
    env.insert(QStringLiteral("LANG"), QStringLiteral("es_CO.UTF-8"));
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

QDate BatchTest::firstDay() { return demo::defaultFirstDate(QDate::currentDate()); }
QDate BatchTest::lastDay() { return demo::defaultLastDate(QDate::currentDate()); }
const DemoRows& BatchTest::rows() { return s_rows; }

BatchResult BatchTest::run(const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUELVAR_BATCH_PROGRAM), arguments);
    return finished(p, arguments);
}

BatchResult BatchTest::runOnTerminal(
    const QStringList& arguments, const QProcessEnvironment& env, const QString& answer)
{
    QStringList command { shellQuoted(QStringLiteral(QUELVAR_BATCH_PROGRAM)) };
    for (const QString& a : arguments)
        command << shellQuoted(a);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("script"),
        { QStringLiteral("-qefc"), command.join(u' '), QStringLiteral("/dev/null") });
    QByteArray seen;
    if (!answer.isEmpty()) {
        // Typed only once the question shows, as a person would.
        while (!seen.contains("Contraseña") && p.waitForReadyRead(60000))
            seen += p.readAllStandardOutput();
        p.write(answer.toUtf8() + '\n');
        p.waitForBytesWritten();
    }
    return finished(p, arguments, seen);
}

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray withoutCreationDate(QByteArray pdf)
{
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[0-9Z+\\-']*\\)"));
    return QString::fromLatin1(pdf).remove(date).toLatin1();
}

} // namespace quelvar::testing
