// A definition made ready to print: names resolved, expressions compiled, bands put in printing
// order with their groups. Shared by the preparation and every later resolution of its pages.
#pragma once

#include "crosstab.h"
#include "expression.h"
#include "formatting.h"
#include "model.h"

#include <QStringList>
#include <optional>

namespace quelvar::report {

struct Segment {
    QString literal; // used when expression < 0
    int expression = -1;
};

// A bracketed expression of a rich text: where it stands in the text of the document as read.
struct RichTextField {
    int position = 0; // of the opening bracket
    int length = 0; // brackets included
    int expression = -1;
};

struct CompiledObject {
    const ReportObject* object = nullptr;
    double left = 0; // within the band, centring applied
    enum class Mode { Line, Literal, Bound, Template } mode = Mode::Literal;
    QString literal; // Literal: the text exactly as it prints
    int source = -1; // Bound: data source and field
    int field = -1;
    std::vector<Segment> segments; // Template
    std::optional<NumberFormat> numberFormat;
    QString dateFormat; // empty: none
    std::vector<RichTextField> richTextFields; // rich text: filled in the document of each instance
};

struct CompiledBand {
    const Band* band = nullptr;
    double height = 0; // what it takes on the page: nothing when hidden
    int source = -1; // master data: the data source it runs over
    std::vector<CompiledObject> objects;
    std::vector<int> aggregates; // the aggregates it holds, by indexInHost
    std::vector<int> usedSources; // sources whose current row its texts read
    std::vector<int> crossTabs; // its cross-tabs, which print below it as far as they reach
};

// A data band with the groups around it, outermost first.
struct Chain {
    int data = -1;
    std::vector<int> headers;
    std::vector<int> footers; // footers[k] closes headers[k]; -1 when it has none
    std::vector<int> conditions; // root of each header's condition; -1 when it has none or failed
};

struct CompiledPage {
    const ReportPage* page = nullptr;
    double width = 0, height = 0; // units
    double left = 0, top = 0, bottom = 0; // margins, units
    int title = -1, pageHeader = -1, pageFooter = -1, summary = -1;
    std::vector<Chain> chains;
};

struct CompiledReport {
    ReportDefinition definition;
    std::vector<DataSource> sources;
    Program program;
    std::vector<CompiledBand> bands;
    std::vector<CompiledPage> pages;
    std::vector<std::vector<int>> rowAggregates; // per band: aggregates that add up its rows
    std::vector<CrossTable> crossTabs;
    QLocale locale;
    QDate date;
    QTime time;
    QStringList problems;
};

// A context for evaluating the report's expressions over its data sources, at the rows in `rows`
// (one per source); the page and the aggregates are for the caller to set.
EvalContext evalContext(const CompiledReport& report, const qsizetype* rows);

// Compiles `report.definition` in place; problems go to report.problems. The report must not
// move afterwards: compiled parts point into its definition.
void compileReport(CompiledReport& report);

// The text of one bracketed expression, formatted as the object says. With `number`, a numeric
// value also goes there.
QString expressionText(const CompiledReport& report, const CompiledObject& object, int expression,
    const EvalContext& context, std::optional<double>* number = nullptr);

// The text an object prints for one band instance. When the text is nothing but one numeric value,
// `number` receives it, so that spreadsheets get the amount rather than its formatted text.
QString objectText(const CompiledReport& report, const CompiledObject& object, const EvalContext& context,
    std::optional<double>& number);

} // namespace quelvar::report
