// libFuzzer target for the expression language: any text compiles or gives an error, and what
// compiles evaluates and prints, in a summary band whose aggregates name its data band.
#include "dataset.h"
#include "expression.h"

#include <cstdint>
#include <cstdlib>

using namespace quelvar;
using namespace quelvar::report;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Dataset sales; // never opened: fields are unknown, its rows out of range
    static const std::vector<DataSource> sources = { { QStringLiteral("frxDBDataset1"), &sales } };
    // The variables cover a plain value, one built on another, a pair that refer to each other (A
    // uses B, B names A), and one whose text does not parse, so looping and failing lookups both
    // reach the compiler and the evaluator.
    static const std::vector<Variable> variables = {
        { QStringLiteral("Tasa"), QStringLiteral("19") },
        { QStringLiteral("Doble"), QStringLiteral("<Tasa> * 2") },
        { QStringLiteral("A"), QStringLiteral("<B> + 1") },
        { QStringLiteral("B"), QStringLiteral("A") },
        { QStringLiteral("Mal"), QStringLiteral("(1 +") },
    };
    // Band indices 0, 1 and 2; the scope below hosts the expression in band 2, the summary, with
    // band 1 as its default data band.
    static const std::vector<BandName> bands = {
        { QStringLiteral("ReportTitle1"), BandKind::ReportTitle, 0 },
        { QStringLiteral("MasterData1"), BandKind::MasterData, 1 },
        { QStringLiteral("ReportSummary1"), BandKind::ReportSummary, 2 },
    };
    static const QLocale locale(QLocale::Spanish, QLocale::Colombia);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Scope scope;
    scope.datasets = &sources;
    scope.variables = &variables;
    scope.bands = &bands;
    scope.hostBand = 2;
    scope.defaultDataBand = 1;
    Program program;
    QString error;
    const int root = program.compile(text, scope, error);
    // A negative root means the compile failed; a failure that leaves `error` empty aborts,
    // because every rejected text must give a reason.
    if (root < 0) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    // One preset value for each aggregate the compiled program collected, so every aggregate index
    // that evaluation looks up has an entry.
    const std::vector<Value> totals(program.aggregates().size(), Value::number(-123456, 2));
    // A single row index of -1 for the one source, so a field read during evaluation finds no
    // current row.
    const qsizetype rows[] = { -1 };
    EvalContext context;
    context.datasets = &sources;
    context.rows = rows;
    context.page = 3;
    context.totalPages = 7;
    context.date = QDate(2011, 6, 1);
    context.time = QTime(14, 5, 9);
    context.aggregates = totals.data();
    context.locale = &locale;
    // The results are discarded; the evaluation, the printing and the two queries below only have
    // to finish without a crash.
    toText(program.evaluate(root, context), locale);
    std::vector<bool> used(sources.size());
    program.sourcesOf(root, used);
    program.usesTotalPages(root);
    return 0;
}
