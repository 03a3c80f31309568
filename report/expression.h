// The expression language of report texts: fields, numbers, strings, + - * /, comparisons, and,
// or, not, IIF, FormatFloat, FormatDateTime, SUM/COUNT/AVG/MIN/MAX over a data band, the
// variables Page, TotalPages, Date and Time, and the definition's own variables.
#pragma once

#include "model.h"
#include "value.h"

#include <vector>

namespace quelvar {
class Dataset;
}

namespace quelvar::report {

struct DataSource {
    QString name;
    const Dataset* dataset = nullptr;
};

// A band as expressions see it: aggregates name data bands, and live in the band that holds them.
struct BandName {
    QString name;
    BandKind kind;
    int index; // global band index
};

struct Scope {
    const std::vector<DataSource>* datasets = nullptr;
    const std::vector<Variable>* variables = nullptr;
    const std::vector<BandName>* bands = nullptr; // the bands of the page
    int hostBand = -1; // -1: aggregates are not allowed here
    int defaultDataBand = -1; // the data band of an aggregate that names none
};

struct Aggregate {
    enum class Function { Sum, Count, Avg, Min, Max };
    Function function = Function::Sum;
    int argument = -1; // root node; -1 for COUNT(band)
    int dataBand = -1;
    int hostBand = -1;
    int indexInHost = 0; // position among the aggregates of the host band
};

struct EvalContext {
    const std::vector<DataSource>* datasets = nullptr;
    const qsizetype* rows = nullptr; // the current row of each data source, -1 for none
    int page = 0;
    int totalPages = 0;
    QDate date;
    QTime time;
    const Value* aggregates = nullptr; // the host band's aggregate values, by indexInHost
    const QLocale* locale = nullptr;
};

// The value of one field of a row; null for a row out of range.
Value fieldValue(const Dataset& ds, qsizetype row, int field);

enum class StaticType : quint8 { Any, Number, Text, Date, Time, Boolean };

class Program {
public:
    // The root node of the compiled expression, or -1 with `error` set.
    int compile(QStringView source, const Scope& scope, QString& error);
    Value evaluate(int root, const EvalContext& context) const;
    StaticType type(int root) const { return m_nodes[std::size_t(root)].type; }
    // Whether the expression is nothing but one field, so that it prints the field's display text.
    bool isField(int root, int& dataset, int& field) const;
    bool usesTotalPages(int root) const;
    // Marks the data sources whose current row the expression reads when it is evaluated; the
    // arguments of aggregates are read while rows are added up, not then.
    void sourcesOf(int root, std::vector<bool>& used) const;
    const std::vector<Aggregate>& aggregates() const { return m_aggregates; }

    enum class Op : quint8 {
        Constant,
        Field,
        Page,
        TotalPages,
        Date,
        Time,
        Variable,
        Negate,
        Not,
        Add,
        Subtract,
        Multiply,
        Divide,
        Equal,
        NotEqual,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        And,
        Or,
        Iif,
        FormatFloat,
        FormatDateTime,
        Aggregate,
    };
    struct Node {
        Op op = Op::Constant;
        StaticType type = StaticType::Any;
        int a = -1, b = -1, c = -1;
        int index = -1; // field: data source; variable: variable; aggregate: aggregate
        int field = -1;
        Value constant;
    };

private:
    friend class Parser;
    int add(Node node);
    int variableRoot(int index, const Scope& scope, int depth, QString& error);

    std::vector<Node> m_nodes;
    std::vector<Aggregate> m_aggregates;
    std::vector<int> m_variableRoots;
    std::vector<QString> m_variableErrors;
    std::vector<quint8> m_variableState; // 0 not compiled, 1 compiling, 2 done
};

} // namespace quelvar::report
