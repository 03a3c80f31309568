// The batch command when memory runs out: under ever smaller limits of its address space it ends
// with an exit code and a message, never with an abort, and the rows that do not fit are named.
#include "batch_fixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <sys/resource.h>

namespace quelvar::testing {
namespace {

    struct Outcome {
        bool crashed = false;
        int exitCode = -1;
        QString err;
    };

    // The rows of 30,000 documents as CSV, the program's address space held to `limit` bytes.
    Outcome rowsUnder(const QString& installation, const QString& output, rlim_t limit)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUELVAR_CLAVE"), kPassword);
        env.insert(QStringLiteral("LANG"), QStringLiteral("es_CO.UTF-8"));
        env.remove(QStringLiteral("LC_ALL"));
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([limit] {
            const rlimit space { limit, limit };
            setrlimit(RLIMIT_AS, &space);
        });
        p.start(QStringLiteral(QUELVAR_BATCH_PROGRAM),
            { QStringLiteral("--instalacion"), installation, QStringLiteral("--servidor"), installation,
                QStringLiteral("--cia"), QStringLiteral("001"), QStringLiteral("--usuario"),
                QStringLiteral("ANA"), QStringLiteral("--fecha-inicial"), QStringLiteral("2000-01-01"),
                QStringLiteral("--fecha-final"), QStringLiteral("2099-12-31"), QStringLiteral("--formato"),
                QStringLiteral("datos-csv"), QStringLiteral("--salida"), output });
        p.closeWriteChannel();
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
        }
        return { p.exitStatus() != QProcess::NormalExit, p.exitCode(),
            QString::fromUtf8(p.readAllStandardError()) };
    }

} // namespace

TEST(MemoryFaults, TheBatchCommandEndsWithAMessageWhereverMemoryRunsOut)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here leaves";
#endif
    QTemporaryDir dir;
    QProcess demo;
    demo.start(QStringLiteral(QUELVAR_DEMO_PROGRAM), { dir.path(), QStringLiteral("30000") });
    ASSERT_TRUE(demo.waitForFinished(300000) && demo.exitCode() == 0)
        << demo.readAllStandardError().toStdString();
    const QString output = dir.filePath(QStringLiteral("filas.csv"));
    // From plenty downwards: at one step or another memory runs out while the database reads,
    // while the rows arrive, while they are written. How much each part takes depends on the build
    // and the machine, and not always more for a larger limit, so the limits go down until the
    // rows' own message has shown and a few steps beyond.
    constexpr rlim_t kMb = 1 << 20;
    QStringList seen;
    int stepsAfterRows = -1;
    for (rlim_t limit = 480 * kMb; limit >= 128 * kMb && stepsAfterRows < 3; limit -= 8 * kMb) {
        const Outcome r = rowsUnder(dir.path(), output, limit);
        const std::string where = std::to_string(limit / kMb) + " MB: " + r.err.toStdString();
        ASSERT_FALSE(r.crashed) << where;
        if (stepsAfterRows >= 0)
            ++stepsAfterRows;
        if (r.exitCode == 0)
            continue;
        EXPECT_TRUE(r.exitCode == 3 || r.exitCode == 4) << where;
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("ventas-canal: "))) << where;
        EXPECT_FALSE(r.err.contains(QStringLiteral("bad_alloc"))) << where;
        // Where the rows arriving do not fit, the user learns that, and what to do.
        if (r.err.startsWith(QStringLiteral(
                "ventas-canal: No hay memoria suficiente para leer las filas de la consulta (se leyeron "))
            && stepsAfterRows < 0) {
            EXPECT_EQ(r.exitCode, 3) << where;
            stepsAfterRows = 0;
        }
        seen << r.err;
    }
    EXPECT_GE(stepsAfterRows, 0) << seen.join(u'\n').toStdString();
}

} // namespace quelvar::testing
