// The expression language as a designer meets it: texts in a summary band over three rows.
#include "engine.h"
#include "formatting.h"
#include "sales_fixture.h"

#include <gtest/gtest.h>
#include <map>

using namespace quelvar;
using namespace quelvar::report;
using namespace quelvar::testing;

namespace {

// English (US) locale: decimal point, comma thousands, and m/d/yyyy dates such as "5/2/2011" in
// the expected outputs.
const QLocale kEnUs(QLocale::English, QLocale::UnitedStates);

// One text object to print, with its expected output or, for an error, a piece of the expected
// problem text.
struct Case {
    const char* text;
    const char* printed; // for an error: nullptr, and the text prints unchanged
    const char* error = nullptr; // part of the problem's text
};

// One text object per case in the summary, each marked "#i:" so its output can be found.
std::map<int, QString> printAll(const std::vector<Case>& cases, QStringList& problems)
{
    // Built once and shared by both tests. When the summary prints, the current row is the last
    // one (Beto, channel 2), so plain field references in the cases read that row.
    static const auto sales = salesDataset({
        { 1, "Norte", "Caro", "100.00", "19.00", "119.00", 2, "1", QDate(2011, 5, 3) },
        { 2, "Sur", "Ana", "200.50", "38.10", "238.60", 3, "2", QDate(2011, 5, 1) },
        { 2, "Sur", "Beto", "0.25", "0.05", "0.30", 4, "3", QDate(2011, 5, 2) },
    });
    ReportDefinition d;
    d.datasets = { "frxDBDataset1" };
    // Doble uses Tasa, so [Doble] gives 19 * 2 = 38. A and B refer to each other, which the error
    // case "[A]" must report as a definition of itself.
    d.variables = { { "Tasa", "19" }, { "Doble", "<Tasa> * 2" }, { "A", "<B> + 1" }, { "B", "A" } };
    ReportPage page;
    Band data;
    data.kind = BandKind::MasterData;
    data.name = "MasterData1";
    data.dataset = "frxDBDataset1";
    data.top = 100;
    // The data band has no height and no objects. The rows are still gone through for totals but
    // take no room, so every text fits on the single page.
    data.height = 0;
    Band title;
    title.kind = BandKind::ReportTitle;
    title.name = "ReportTitle1";
    ReportObject inTitle;
    inTitle.name = "EnTitulo";
    // A total in the title, before any row. Its refusal adds the one problem beyond the cases that
    // the error test counts.
    inTitle.lines = { "#999:[SUM(<frxDBDataset1.\"TOTAL\">,MasterData1)]" };
    title.objects = { inTitle };
    Band summary;
    summary.kind = BandKind::ReportSummary;
    summary.name = "ReportSummary1";
    summary.top = 200;
    summary.height = 10;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ReportObject o;
        o.name = QString("Obj%1").arg(i);
        o.top = double(i);
        o.width = 700;
        o.height = 10;
        // The "#i:" prefix goes before the case's text, so a text printed unchanged after an error
        // still carries its index.
        setText(o, QString("#%1:").arg(i) + QString::fromUtf8(cases[i].text));
        summary.objects.push_back(o);
    }
    page.bands = { title, data, summary };
    d.pages = { page };
    PrepareOptions options;
    options.locale = kEnUs;
    // A fixed start time, so Date and Time print 01/06/2011 and 14:05:09 in the cases.
    options.start = QDateTime(QDate(2011, 6, 1), QTime(14, 5, 9));
    const PrepareResult r = prepareReport(d, { { "frxDBDataset1", sales.get() } }, options);
    problems = r.problems;
    std::map<int, QString> printed;
    // The index is read between '#' and the first ':'; everything after that colon is the output.
    // Colons inside it, as in "14:05:09", are kept. A text that printed as empty still gets an
    // entry.
    for (const Placed& p : textsOf(r.report.page(0))) {
        const qsizetype colon = p.text.indexOf(':');
        printed[p.text.mid(1, colon - 1).toInt()] = p.text.mid(colon + 1);
    }
    return printed;
}

TEST(Expressions, EvaluateAsDesignersExpect)
{
    // Among the cases, division by zero and out-of-range date arithmetic print nothing. Decimal
    // arithmetic makes 0.1 + 0.2 = 0.3 true, and 1.50 * 2 prints "3" without trailing zeros.
    // Fields print in their display format, so ".25" has no leading zero.
    const std::vector<Case> cases = {
        { "[1 + 2 * 3]", "7" },
        { "[(1 + 2) * 3 - -1]", "10" },
        { "[10 / 4]", "2.5" },
        { "[1 / 0]", "" },
        { "[0.1 + 0.2 = 0.3]", "True" },
        { "[1.50 * 2]", "3" },
        { "['a' + 'b' + 'it''s']", "abit's" },
        { "['b' > 'a'] [2 <> 2] [3 <= 3] [not (1 > 2) and (2 >= 2 or 1 = 0)]", "True False True True" },
        { "sin corchetes, [1] y ] suelto", "sin corchetes, 1 y ] suelto" },
        { "[frxDBDataset1.\"NOMBRE\"]/[<frxDBDataset1.\"NOMCAN\">]/[frxDBDataset1.CODCAN]", "Beto/Sur/2" },
        { "[frxDBDataset1.\"SUBTOTAL\"] [<frxDBDataset1.\"CANTIDAD\"> * 2] [frxDBDataset1.\"FECDOC\"]",
            ".25 8 5/2/2011" },
        { "[IIF(<frxDBDataset1.\"CODCAN\"> = 2, 'dos', 'otro')]", "dos" },
        { "[SUM(<frxDBDataset1.\"SUBTOTAL\">,MasterData1)]", "300.75" },
        { "[SUM(<frxDBDataset1.\"SUBTOTAL\"> * <frxDBDataset1.\"CANTIDAD\">)]", "802.5" },
        { "[COUNT(MasterData1)] [COUNT(<frxDBDataset1.\"NIT\">, MasterData1)]", "3 3" },
        { "[AVG(<frxDBDataset1.\"TOTAL\">,MasterData1)]", "119.3" },
        { "[MIN(<frxDBDataset1.\"NOMBRE\">,MasterData1)]-[MAX(<frxDBDataset1.\"FECDOC\">,MasterData1)]",
            "Ana-5/3/2011" },
        { "[FormatFloat('#,##0.00', 1234.5)] [FormatFloat('0.###', 2.5)] [FormatFloat('000', 7)]",
            "1,234.50 2.5 007" },
        { "[FormatFloat('#,##0.00;(#,##0.00);cero', -1234.5)] [FormatFloat('#,##0.00;(#,##0.00);cero', 0)]",
            "(1,234.50) cero" },
        { "[FormatFloat('$#,##0.00', -5)] [FormatFloat('0.00E+00', 12345)] [FormatFloat('#.##', 0.5)]",
            "-$5.00 1.23E+04 .5" },
        { "[FormatDateTime('dd/mm/yyyy', <Date>)] [FormatDateTime('hh:nn:ss', <Time>)]",
            "01/06/2011 14:05:09" },
        { "[FormatDateTime('h:mm am/pm', <Time>)] [FormatDateTime('dddd d \"de\" mmmm yy', Date)]",
            "2:05 pm Wednesday 1 de June 11" },
        { "[<Date> + 1] [<Date> - <frxDBDataset1.\"FECDOC\">]", "6/2/2011 30" },
        { "[<Date> + 666666666666666666666661]|[666666666666666666666661 + <Date>]|[<Date> - 1E300 * 1E300]",
            "||" },
        { "[Doble] [<Tasa> + 1]", "38 20" },
        { "[Page] de [TotalPages]", "1 de 1" },
    };
    QStringList problems;
    const auto printed = printAll(cases, problems);
    // An index with no printed text compares as an empty string, so a missing object fails against
    // its expected output.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(printed.count(int(i)) ? printed.at(int(i)) : QString(), QString::fromUtf8(cases[i].printed))
            << cases[i].text;
}

TEST(Expressions, ErrorsNameTheObjectAndTheExpressionAndPrintTheTextUnchanged)
{
    // For each case the object must print its text unchanged, and some problem must start with
    // "Obj<i>: " and contain the given piece.
    const std::vector<Case> cases = {
        { "[frxDBDataset1.\"NOEXISTE\"]", nullptr, "el campo «frxDBDataset1.\"NOEXISTE\"» no existe" },
        { "[otro.\"CODCAN\"]", nullptr, "nombre desconocido «otro.\"CODCAN\"»" },
        { "antes [Desconocido] después", nullptr, "nombre desconocido «Desconocido»" },
        { "[1 +]", nullptr, "falta un valor" },
        { "[(1 + 2]", nullptr, "falta «)»" },
        { "['abierto]", nullptr, "falta «]»" },
        { "[1 2]", nullptr, "sobra texto" },
        { "[1 + 'a']", nullptr, "tipos incompatibles en «+»" },
        { "[<frxDBDataset1.\"NOMBRE\"> * 2]", nullptr, "tipos incompatibles en «*»" },
        { "[SUM(<frxDBDataset1.\"TOTAL\">,ReportSummary1)]", nullptr, "no es una banda de datos" },
        { "[SUM(<frxDBDataset1.\"NOMBRE\">,MasterData1)]", nullptr, "suma solo números" },
        { "[SUM(SUM(<frxDBDataset1.\"TOTAL\">))]", nullptr, "dentro de otro total" },
        { "[Nada(1)]", nullptr, "función desconocida «Nada»" },
        { "[IIF(1, 2, 3)]", nullptr, "no es lógica" },
        { "[IIF(True, 2)]", nullptr, "IIF lleva 3 argumentos" },
        { "[FormatFloat(1, 2)]", nullptr, "FormatFloat" },
        { "[A]", nullptr, "se define a sí misma" },
        { "texto [sin cerrar", nullptr, "falta «]»" },
        { "[<frxDBDataset1.\"TOTAL\">", nullptr, "falta «]»" },
        { "[]", nullptr, "falta un valor" },
        { "[1 < 'a']", nullptr, "comparar" },
    };
    std::vector<Case> all = cases;
    // One hundred and fifty levels of parentheses, which must be refused with a message about
    // nesting.
    QString deep = QString("(").repeated(150) + "1" + QString(")").repeated(150);
    // deepText has to stay alive while all is used, because the Case only keeps a pointer to its
    // characters.
    const std::string deepText = "[" + deep.toStdString() + "]";
    all.push_back({ deepText.c_str(), nullptr, "anidada" });
    QStringList problems;
    const auto printed = printAll(all, problems);
    const QString joined = problems.join('\n');
    for (std::size_t i = 0; i < all.size(); ++i) {
        const QString text = QString::fromUtf8(all[i].text);
        // The text must print unchanged, brackets included.
        EXPECT_EQ(printed.count(int(i)) ? printed.at(int(i)) : QString(), text) << all[i].text;
        bool named = false;
        for (const QString& p : problems) {
            // The colon after the number keeps "Obj1: " from matching a problem of Obj10.
            named = named
                || (p.startsWith(QString("Obj%1: ").arg(i)) && p.contains(QString::fromUtf8(all[i].error)));
        }
        EXPECT_TRUE(named) << all[i].text << "\n" << joined.toStdString();
    }
    // A total in the title, before any row, would print a wrong figure: it is refused.
    EXPECT_TRUE(joined.contains("EnTitulo: «[SUM(")) << joined.toStdString();
    // Exactly one problem per case plus the one for the title's total, so no case is reported
    // twice.
    EXPECT_EQ(problems.size(), int(all.size()) + 1) << joined.toStdString();
}

TEST(Formats, NumberFormatsRoundExactlyWithTheLocaleSeparators)
{
    const QLocale esCo(QLocale::Spanish, QLocale::Colombia);
    // Value::number(v, s) is v scaled by s decimal places: (-4, 3) is -0.004 and rounds to 0.00
    // with no sign; (5, 3) gives 0.01 and (-5, 3) gives -0.01; 999.995 carries into 1,000.00; 2.5
    // with "%.0n" gives 3 and 12.5 with "%d" gives 13. An empty enUs marks a format that must not
    // parse.
    const struct {
        const char* format;
        Value value;
        const char* enUs;
        const char* es;
    } cases[] = {
        { "%2.2n", Value::number(123456789, 2), "1,234,567.89", "1.234.567,89" },
        { "%2.2n", Value::number(0, 2), "0.00", "0,00" },
        { "%2.2n", Value::number(-4, 3), "0.00", "0,00" },
        { "%2.2n", Value::number(5, 3), "0.01", "0,01" },
        { "%2.2n", Value::number(-5, 3), "-0.01", "-0,01" },
        { "%2.2n", Value::number(999995, 3), "1,000.00", "1.000,00" },
        { "%2.2n", Value::number(7, 0), "7.00", "7,00" },
        { "%2.2n", Value::fromReal(-1234.5), "-1,234.50", "-1.234,50" },
        { "%2.2n", Value::number(std::numeric_limits<qint64>::min(), 2), "-92,233,720,368,547,758.08",
            "-92.233.720.368.547.758,08" },
        { "%.0n", Value::number(25, 1), "3", "3" },
        { "%8.1f", Value::number(25, 2), "     0.3", "     0,3" },
        { "%-6d|", Value::number(125, 1), "", "" },
        { "%d", Value::number(125, 1), "13", "13" },
        { "%.4d", Value::number(42, 0), "0042", "0042" },
        { "%n", Value::number(1, 0), "1.00", "1,00" },
        { "%.3e", Value::fromReal(12345), "1.23E+004", "1,23E+004" },
        { "%g", Value::fromReal(0.5), "0.5", "0,5" },
    };
    for (const auto& c : cases) {
        const auto format = parseNumberFormat(QString::fromUtf8(c.format));
        // An empty expected text means parseNumberFormat must fail on this format.
        if (!*c.enUs) {
            EXPECT_FALSE(format) << c.format;
            continue;
        }
        ASSERT_TRUE(format) << c.format;
        EXPECT_EQ(applyNumberFormat(*format, c.value, kEnUs), c.enUs) << c.format;
        // The same parsed format gives each locale's separators only at apply time.
        EXPECT_EQ(applyNumberFormat(*format, c.value, esCo), QString::fromUtf8(c.es)) << c.format;
    }
    // Rejected: no '%', an unknown conversion, trailing characters, a precision of 99, a width of
    // 9999, a lone '%', and a '.' with no digits.
    for (const char* bad : { "2.2n", "%2.2x", "%2.2nn", "%.99n", "%9999d", "%", "%.n" })
        EXPECT_FALSE(parseNumberFormat(QString::fromUtf8(bad))) << bad;
}

} // namespace
