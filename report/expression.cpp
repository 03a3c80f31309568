/*
 * Compiles report expressions into a tree of nodes stored in a Program, then evaluates them
 * against datasets, page numbers, the date and time, and band totals. A recursive-descent Parser
 * reads the text and checks static types as it goes. It appends every node to the Program and
 * passes back its index, with -1 meaning failure and only the first error message kept. Variables
 * are compiled on first use through Program::variableRoot, which caches each one's root and error
 * and catches self-reference. Aggregates are registered with their host band and their position
 * among that band's totals, and evaluate reads their values from context.aggregates by that
 * position.
 */
#include "expression.h"

#include "dataset.h"
#include "formatting.h"

namespace quelvar::report {

namespace {

    // Deep enough for any expression a person writes, shallow enough for the stack.
    constexpr int kMaxDepth = 100;

    // A name starts with a letter or underscore and may go on with digits, so "x1" is one name
    // while "1x" starts as the number 1.
    bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
    bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    // Any is a type known only at run time, for example an IIF whose branches differ, so type
    // checks let it through and leave the test to evaluation.
    bool numericOrAny(StaticType t) { return t == StaticType::Number || t == StaticType::Any; }

    // Integer and Decimal fields both become Number; a value outside the listed cases falls
    // through to Any.
    StaticType typeOf(FieldType t)
    {
        switch (t) {
        case FieldType::Integer:
        case FieldType::Decimal:
            return StaticType::Number;
        case FieldType::Date:
            return StaticType::Date;
        case FieldType::Text:
            return StaticType::Text;
        }
        return StaticType::Any;
    }

    // Only a Boolean true counts: null, numbers and texts are all false, so And, Or and IIF treat
    // a missing value as false.
    bool truthy(const Value& v) { return v.type == Value::Type::Boolean && v.boolean; }

} // namespace

// A row out of range or a null cell gives a default Value. Decimals keep their field's scale, so a
// Decimal field with scale 2 yields Value::number(decimal, 2), while integers get scale 0.
Value fieldValue(const Dataset& ds, qsizetype row, int field)
{
    if (row < 0 || row >= ds.rowCount() || ds.isNull(row, field))
        return {};
    const FieldDef& f = ds.field(field);
    switch (f.type) {
    case FieldType::Integer:
        return Value::number(ds.integer(row, field), 0);
    case FieldType::Decimal:
        return Value::number(ds.decimal(row, field), f.scale);
    case FieldType::Date:
        return Value::fromDate(ds.date(row, field));
    case FieldType::Text:
        return Value::fromText(ds.text(row, field));
    }
    return {};
}

// Precedence from lowest to highest is or, and, one comparison, + and -, * and /, unary, primary.
// Every method returns a node index in the Program, or -1 after fail.
class Parser {
public:
    // The depth starts from the caller's value, so a variable compiled inside another expression
    // adds to that expression's nesting count.
    Parser(Program& program, QStringView source, const Scope& scope, int depth)
        : m_p(program)
        , m_src(source)
        , m_scope(scope)
        , m_depth(depth)
    {
    }

    // The whole source must be consumed. Leftover text is an error that quotes at most 20
    // characters of it.
    int parse(QString& error)
    {
        int root = expression();
        if (root >= 0) {
            skipSpace();
            if (m_pos < m_src.size())
                root = fail(QStringLiteral("sobra texto desde «%1»").arg(m_src.mid(m_pos, 20)));
        }
        if (root < 0)
            error = m_error;
        return root;
    }

private:
    using Op = Program::Op;
    using Node = Program::Node;

    // Only the first message is kept, because outer levels may call fail again while unwinding.
    // Returning -1 lets callers write "return fail(...)".
    int fail(const QString& text)
    {
        if (m_error.isEmpty())
            m_error = text;
        return -1;
    }

    void skipSpace()
    {
        while (m_pos < m_src.size() && m_src[m_pos].isSpace())
            ++m_pos;
    }

    // The match is exact and case-sensitive with no word-boundary check, so the caller must try
    // longer tokens first, as comparison does with "<=" before "<".
    bool accept(QStringView token)
    {
        skipSpace();
        if (!m_src.mid(m_pos).startsWith(token))
            return false;
        m_pos += token.size();
        return true;
    }

    // The match is case-insensitive and refuses a word followed by a name character, so "order" is
    // not read as "or" followed by "der".
    bool acceptWord(QStringView word)
    {
        skipSpace();
        if (!m_src.mid(m_pos).startsWith(word, Qt::CaseInsensitive))
            return false;
        const qsizetype end = m_pos + word.size();
        if (end < m_src.size() && isNamePart(m_src[end]))
            return false;
        m_pos = end;
        return true;
    }

    // Up to three children are stored as node indices, and -1 marks an absent child.
    int node(Op op, StaticType type, int a = -1, int b = -1, int c = -1)
    {
        Node n;
        n.op = op;
        n.type = type;
        n.a = a;
        n.b = b;
        n.c = c;
        return m_p.add(std::move(n));
    }

    // n must already be a valid node index.
    StaticType typeOf(int n) const { return m_p.m_nodes[std::size_t(n)].type; }

    // Raises the parser's depth for the lifetime of the guard and lowers it again on every return
    // path.
    struct Nesting {
        explicit Nesting(Parser& p)
            : parser(p)
        {
            ++parser.m_depth;
        }
        ~Nesting() { --parser.m_depth; }
        Parser& parser;
    };

    // Each parenthesis, argument or variable entered counts one level. Once the depth passes
    // kMaxDepth the parse stops before it recurses further.
    int expression()
    {
        Nesting nesting(*this);
        if (m_depth > kMaxDepth)
            return fail(QStringLiteral("expresión anidada a más de %1 niveles").arg(kMaxDepth));
        return disjunction();
    }

    // A -1 operand is passed up without a new message. Both operands must be Boolean or Any, and
    // the result is always Boolean.
    int logical(int left, int right, Op op, QStringView word)
    {
        if (left < 0 || right < 0)
            return -1;
        for (const int n : { left, right }) {
            if (typeOf(n) != StaticType::Boolean && typeOf(n) != StaticType::Any)
                return fail(QStringLiteral("«%1» une valores que no son lógicos").arg(word));
        }
        return node(op, StaticType::Boolean, left, right);
    }

    // Left-associative: "a or b or c" builds Or(Or(a, b), c).
    int disjunction()
    {
        int left = conjunction();
        while (left >= 0 && acceptWord(u"or"))
            left = logical(left, conjunction(), Op::Or, u"or");
        return left;
    }

    int conjunction()
    {
        int left = comparison();
        while (left >= 0 && acceptWord(u"and"))
            left = logical(left, comparison(), Op::And, u"and");
        return left;
    }

    // Takes at most one comparison, so in "a < b < c" the second "<" is left unread and later
    // shows up as leftover text or a missing ")". The two sides must have the same static type
    // unless either one is Any.
    int comparison()
    {
        int left = additive();
        if (left < 0)
            return -1;
        // Two-character operators come first so that "<=" is not read as "<" followed by "=".
        static const struct {
            QStringView token;
            Op op;
        } operators[] = { { u"<=", Op::LessEqual }, { u">=", Op::GreaterEqual }, { u"<>", Op::NotEqual },
            { u"=", Op::Equal }, { u"<", Op::Less }, { u">", Op::Greater } };
        for (const auto& o : operators) {
            if (accept(o.token)) {
                const int right = additive();
                if (right < 0)
                    return -1;
                const StaticType a = typeOf(left), b = typeOf(right);
                if (a != StaticType::Any && b != StaticType::Any && a != b)
                    return fail(QStringLiteral("no se pueden comparar con «%1» valores de distinta clase")
                                    .arg(o.token));
                return node(o.op, StaticType::Boolean, left, right);
            }
        }
        return left;
    }

    // Type rules: Number±Number gives Number, Text+Text gives Text, Date±Number gives Date,
    // Number+Date gives Date, Date-Date gives Number, and any Any operand gives Any. Text-Text or
    // Date+Date fails.
    int additive()
    {
        int left = multiplicative();
        while (left >= 0) {
            const bool plus = accept(u"+");
            if (!plus && !accept(u"-"))
                break;
            const int right = multiplicative();
            if (right < 0)
                return -1;
            const StaticType a = typeOf(left), b = typeOf(right);
            StaticType result = StaticType::Any;
            using S = StaticType;
            if (a == S::Any || b == S::Any)
                result = S::Any;
            else if (a == S::Number && b == S::Number)
                result = S::Number;
            else if (plus && a == S::Text && b == S::Text)
                result = S::Text;
            else if (a == S::Date && b == S::Number)
                result = S::Date;
            else if (plus && a == S::Number && b == S::Date)
                result = S::Date;
            else if (!plus && a == S::Date && b == S::Date)
                result = S::Number;
            else
                return fail(QStringLiteral("tipos incompatibles en «%1»").arg(QChar(plus ? u'+' : u'-')));
            left = node(plus ? Op::Add : Op::Subtract, result, left, right);
        }
        return left;
    }

    // Both operands must be Number or Any. The result is typed Number even when an operand is Any.
    int multiplicative()
    {
        int left = unary();
        while (left >= 0) {
            const bool times = accept(u"*");
            if (!times && !accept(u"/"))
                break;
            const int right = unary();
            if (right < 0)
                return -1;
            if (!numericOrAny(typeOf(left)) || !numericOrAny(typeOf(right)))
                return fail(QStringLiteral("tipos incompatibles en «%1»").arg(QChar(times ? u'*' : u'/')));
            left = node(times ? Op::Multiply : Op::Divide, StaticType::Number, left, right);
        }
        return left;
    }

    // Depth is counted here too, because chains such as "- - - x" recurse without going through
    // expression.
    int unary()
    {
        Nesting nesting(*this);
        if (m_depth > kMaxDepth)
            return fail(QStringLiteral("expresión anidada a más de %1 niveles").arg(kMaxDepth));
        if (accept(u"-")) {
            const int operand = unary();
            if (operand < 0)
                return -1;
            if (!numericOrAny(typeOf(operand)))
                return fail(QStringLiteral("tipos incompatibles en «-»"));
            // Negate keeps the operand's type, either Number or Any.
            return node(Op::Negate, typeOf(operand), operand);
        }
        // Unary plus makes no node and returns the operand unchanged.
        if (accept(u"+"))
            return unary();
        if (acceptWord(u"not")) {
            const int operand = unary();
            if (operand < 0)
                return -1;
            // Not passes the operand as both children only to reuse the Boolean check; evaluation
            // reads child a alone.
            return logical(operand, operand, Op::Not, u"not");
        }
        return primary();
    }

    // Reads digits, then a fraction only when a digit follows the dot (so in "3." the dot is left
    // unread), then an exponent only when digits follow the e or its sign.
    int number()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_src.size() && m_src[m_pos].isDigit())
            ++m_pos;
        int scale = 0;
        if (m_pos + 1 < m_src.size() && m_src[m_pos] == u'.' && m_src[m_pos + 1].isDigit()) {
            ++m_pos;
            while (m_pos < m_src.size() && m_src[m_pos].isDigit()) {
                ++m_pos;
                ++scale;
            }
        }
        bool exponent = false;
        if (m_pos < m_src.size() && (m_src[m_pos] == u'e' || m_src[m_pos] == u'E')) {
            qsizetype p = m_pos + 1;
            if (p < m_src.size() && (m_src[p] == u'+' || m_src[p] == u'-'))
                ++p;
            if (p < m_src.size() && m_src[p].isDigit()) {
                exponent = true;
                m_pos = p;
                while (m_pos < m_src.size() && m_src[m_pos].isDigit())
                    ++m_pos;
            }
        }
        const QString text = m_src.mid(start, m_pos - start).toString();
        Node n;
        n.type = StaticType::Number;
        bool ok = false;
        // Without an exponent and with at most 18 fraction digits the value stays exact: "12.50"
        // becomes the digits 1250 with scale 2. An overflowing integer or an exponent falls back
        // to a double, and a double that fails to parse or is not finite is an error.
        if (!exponent && scale <= 18) {
            QString digits = text;
            digits.remove(u'.');
            const qint64 scaled = digits.toLongLong(&ok);
            if (ok)
                n.constant = Value::number(scaled, scale);
        }
        if (!ok) {
            const double d = text.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                return fail(QStringLiteral("número no válido «%1»").arg(text.left(20)));
            n.constant = Value::fromReal(d);
        }
        return m_p.add(std::move(n));
    }

    // Entered with m_pos on the opening quote, which gets skipped. A doubled quote stands for one
    // quote, so 'it''s' gives it's. Reaching the end with no closing quote fails.
    int string()
    {
        QString text;
        ++m_pos;
        while (m_pos < m_src.size()) {
            if (m_src[m_pos] == u'\'') {
                if (m_pos + 1 < m_src.size() && m_src[m_pos + 1] == u'\'') {
                    text += u'\'';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                Node n;
                n.type = StaticType::Text;
                n.constant = Value::fromText(text);
                return m_p.add(std::move(n));
            }
            text += m_src[m_pos++];
        }
        return fail(QStringLiteral("falta la comilla que cierra un texto"));
    }

    // A name, or a data source and a field: frxDBDataset1."CODCAN" or frxDBDataset1.CODCAN.
    bool name(QString& first, QString& second, bool& dotted)
    {
        skipSpace();
        if (m_pos >= m_src.size() || !isNameStart(m_src[m_pos]))
            return false;
        const qsizetype start = m_pos;
        while (m_pos < m_src.size() && isNamePart(m_src[m_pos]))
            ++m_pos;
        first = m_src.mid(start, m_pos - start).toString();
        dotted = false;
        // A dot makes the name two-part. The quoted form takes every character up to the next
        // double quote, while the bare form needs at least one name character. A false return
        // leaves m_pos moved: bandArgument's caller rewinds it and the other callers fail.
        if (m_pos < m_src.size() && m_src[m_pos] == u'.') {
            ++m_pos;
            dotted = true;
            if (m_pos < m_src.size() && m_src[m_pos] == u'"') {
                const qsizetype end = m_src.indexOf(u'"', m_pos + 1);
                if (end < 0)
                    return false;
                second = m_src.mid(m_pos + 1, end - m_pos - 1).toString();
                m_pos = end + 1;
            } else {
                const qsizetype s = m_pos;
                while (m_pos < m_src.size() && isNamePart(m_src[m_pos]))
                    ++m_pos;
                second = m_src.mid(s, m_pos - s).toString();
                if (second.isEmpty())
                    return false;
            }
        }
        return true;
    }

    // A two-part name picks the first source with that name, compared case-insensitively, that has
    // a dataset. If that dataset lacks the field it is an error, even when another source has the
    // same name. The node stores the source index and the field index.
    int reference(const QString& first, const QString& second, bool dotted)
    {
        if (dotted) {
            const QString shown = first + QStringLiteral(".\"") + second + u'"';
            for (std::size_t d = 0; d < m_scope.datasets->size(); ++d) {
                const DataSource& source = (*m_scope.datasets)[d];
                if (source.name.compare(first, Qt::CaseInsensitive) != 0 || !source.dataset)
                    continue;
                const int f = source.dataset->fieldIndex(second);
                if (f < 0)
                    return fail(QStringLiteral("el campo «%1» no existe").arg(shown));
                Node n;
                n.op = Op::Field;
                n.type = report::typeOf(source.dataset->field(f).type);
                n.index = int(d);
                n.field = f;
                return m_p.add(std::move(n));
            }
            return fail(QStringLiteral("nombre desconocido «%1»").arg(shown));
        }
        // Built-ins are checked before True/False and before variables, so a variable named Page
        // or Date can never be reached.
        static const struct {
            QStringView name;
            Op op;
            StaticType type;
        } builtins[] = { { u"Page", Op::Page, StaticType::Number },
            { u"TotalPages", Op::TotalPages, StaticType::Number }, { u"Date", Op::Date, StaticType::Date },
            { u"Time", Op::Time, StaticType::Time } };
        for (const auto& b : builtins) {
            if (first.compare(b.name, Qt::CaseInsensitive) == 0)
                return node(b.op, b.type);
        }
        if (first.compare(u"True", Qt::CaseInsensitive) == 0
            || first.compare(u"False", Qt::CaseInsensitive) == 0) {
            Node n;
            n.type = StaticType::Boolean;
            n.constant = Value::fromBool(first.compare(u"True", Qt::CaseInsensitive) == 0);
            return m_p.add(std::move(n));
        }
        // The variable is compiled once into this same Program, and the node points at its root
        // and takes its type. Passing m_depth makes the variable's nesting count toward the limit.
        if (m_scope.variables) {
            for (std::size_t v = 0; v < m_scope.variables->size(); ++v) {
                if ((*m_scope.variables)[v].name.compare(first, Qt::CaseInsensitive) != 0)
                    continue;
                QString error;
                const int root = m_p.variableRoot(int(v), m_scope, m_depth, error);
                if (root < 0)
                    return fail(QStringLiteral("la variable «%1»: %2").arg(first, error));
                Node n;
                n.op = Op::Variable;
                n.type = typeOf(root);
                n.index = int(v);
                n.a = root;
                return m_p.add(std::move(n));
            }
        }
        return fail(QStringLiteral("nombre desconocido «%1»").arg(first));
    }

    // An empty vector means either "()" or a failure. Callers tell the two apart by checking
    // m_error.
    std::vector<int> arguments()
    {
        std::vector<int> args;
        if (accept(u")"))
            return args;
        do {
            const int a = expression();
            if (a < 0)
                return {};
            args.push_back(a);
        } while (accept(u","));
        if (!accept(u")")) {
            fail(QStringLiteral("falta «)»"));
            return {};
        }
        return args;
    }

    // Aggregates are matched before arguments are read, because their last argument may be a band
    // name and not an expression.
    int call(const QString& function)
    {
        static const struct {
            QStringView name;
            Aggregate::Function function;
        } aggregates[] = { { u"SUM", Aggregate::Function::Sum }, { u"COUNT", Aggregate::Function::Count },
            { u"AVG", Aggregate::Function::Avg }, { u"MIN", Aggregate::Function::Min },
            { u"MAX", Aggregate::Function::Max } };
        for (const auto& a : aggregates) {
            if (function.compare(a.name, Qt::CaseInsensitive) == 0)
                return aggregate(a.function, a.name);
        }
        const std::vector<int> args = arguments();
        if (!m_error.isEmpty())
            return -1;
        // Reports a wrong argument count through fail and returns whether the count matched.
        const auto count = [&](std::size_t n) {
            if (args.size() != n)
                fail(QStringLiteral("%1 lleva %2 argumentos").arg(function).arg(n));
            return args.size() == n;
        };
        if (function.compare(u"IIF", Qt::CaseInsensitive) == 0) {
            if (!count(3))
                return -1;
            const StaticType c = typeOf(args[0]);
            if (c != StaticType::Boolean && c != StaticType::Any)
                return fail(QStringLiteral("la condición de IIF no es lógica"));
            // The result takes the branches' type when they agree and becomes Any otherwise, so
            // IIF(c, 1, 'x') is Any.
            const StaticType t = typeOf(args[1]) == typeOf(args[2]) ? typeOf(args[1]) : StaticType::Any;
            return node(Op::Iif, t, args[0], args[1], args[2]);
        }
        if (function.compare(u"FormatFloat", Qt::CaseInsensitive) == 0) {
            if (!count(2))
                return -1;
            if (typeOf(args[0]) != StaticType::Text || !numericOrAny(typeOf(args[1])))
                return fail(QStringLiteral("FormatFloat lleva un formato y un número"));
            return node(Op::FormatFloat, StaticType::Text, args[0], args[1]);
        }
        if (function.compare(u"FormatDateTime", Qt::CaseInsensitive) == 0) {
            if (!count(2))
                return -1;
            const StaticType t = typeOf(args[1]);
            if (typeOf(args[0]) != StaticType::Text
                || (t != StaticType::Date && t != StaticType::Time && t != StaticType::Any))
                return fail(QStringLiteral("FormatDateTime lleva un formato y una fecha u hora"));
            return node(Op::FormatDateTime, StaticType::Text, args[0], args[1]);
        }
        return fail(QStringLiteral("función desconocida «%1»").arg(function));
    }

    // A negative hostBand means the expression sits where totals are not kept, and compiling a
    // variable always forces this. Aggregates cannot nest, and the Inside guard clears the flag on
    // every return.
    int aggregate(Aggregate::Function function, QStringView name)
    {
        if (m_scope.hostBand < 0)
            return fail(
                QStringLiteral("%1 solo se calcula en un pie de grupo, el resumen, el pie de página o una "
                               "banda de datos")
                    .arg(name));
        if (m_inAggregate)
            return fail(QStringLiteral("%1 no puede ir dentro de otro total").arg(name));
        struct Inside {
            explicit Inside(bool& flag)
                : f(flag)
            {
                f = true;
            }
            ~Inside() { f = false; }
            bool& f;
        } inside(m_inAggregate);
        // The last argument names the data band when it is a band's name.
        std::vector<int> args;
        int dataBand = -1;
        // For each argument the parser first tries a band name closed by ")". If that is not the
        // case it rewinds to the mark and reads a full expression. An error raised by bandArgument
        // also ends the loop and is caught by the m_error check below.
        if (!accept(u")")) {
            do {
                const qsizetype mark = m_pos;
                if (bandArgument(dataBand))
                    break;
                m_pos = mark;
                const int a = expression();
                if (a < 0)
                    return -1;
                args.push_back(a);
            } while (accept(u","));
            if (!m_error.isEmpty())
                return -1;
            if (!accept(u")"))
                return fail(QStringLiteral("falta «)» en %1").arg(name));
        }
        // With no band named, the scope's default data band is used, and it is an error if there
        // is none.
        if (dataBand == -1)
            dataBand = m_scope.defaultDataBand;
        if (dataBand < 0)
            return fail(QStringLiteral("%1 no tiene banda de datos").arg(name));
        const bool isCount = function == Aggregate::Function::Count;
        // At most one expression is allowed, and only COUNT may have none: COUNT() and SUM(x,
        // Band1) pass, SUM() fails.
        if (args.size() > 1 || (args.empty() && !isCount))
            return fail(QStringLiteral("%1 lleva una expresión y una banda de datos").arg(name));
        if (!args.empty() && (function == Aggregate::Function::Sum || function == Aggregate::Function::Avg)
            && !numericOrAny(typeOf(args[0])))
            return fail(QStringLiteral("%1 suma solo números").arg(name));
        Aggregate a;
        a.function = function;
        a.argument = args.empty() ? -1 : args[0];
        a.dataBand = dataBand;
        a.hostBand = m_scope.hostBand;
        // indexInHost counts the aggregates already registered for the same host band. If two
        // earlier totals share the band, this one adds 2 and so reads the third value of
        // context.aggregates.
        for (const Aggregate& other : m_p.m_aggregates)
            a.indexInHost += other.hostBand == a.hostBand ? 1 : 0;
        m_p.m_aggregates.push_back(a);
        // COUNT, SUM and AVG give Number, while MIN and MAX take their argument's type. args[0]
        // exists here because only COUNT may lack it.
        const StaticType type
            = isCount || function == Aggregate::Function::Sum || function == Aggregate::Function::Avg
            ? StaticType::Number
            : typeOf(args[0]);
        Node n;
        n.op = Op::Aggregate;
        n.type = type;
        n.index = int(m_p.m_aggregates.size() - 1);
        return m_p.add(std::move(n));
    }

    // A band's name followed by ")" ends an aggregate's arguments.
    bool bandArgument(int& dataBand)
    {
        // True means the band argument was taken or an error was recorded. Only an undotted name
        // followed directly by ")" qualifies, so "Band1 + 1" is read as an expression. The
        // position is restored to before ")" so the caller's accept closes the list.
        QString first, second;
        bool dotted = false;
        if (!name(first, second, dotted) || dotted || !m_scope.bands)
            return false;
        const qsizetype after = m_pos;
        if (!accept(u")"))
            return false;
        m_pos = after;
        for (const BandName& b : *m_scope.bands) {
            if (b.name.compare(first, Qt::CaseInsensitive) != 0)
                continue;
            if (b.kind != BandKind::MasterData) {
                fail(QStringLiteral("«%1» no es una banda de datos").arg(first));
                return true;
            }
            dataBand = b.index;
            return true;
        }
        // A name that is no band returns false, and the caller rewinds and reads it as an
        // expression, such as a field or variable.
        return false;
    }

    // The first character chooses the branch: a digit gives a number, a quote gives a text, "("
    // gives a group, "<" gives a bracketed reference such as <ds."f">, and otherwise a name. An
    // undotted name followed by "(" is a call. A number written with a leading dot is not
    // accepted.
    int primary()
    {
        skipSpace();
        if (m_pos >= m_src.size())
            return fail(QStringLiteral("falta un valor al final"));
        const QChar c = m_src[m_pos];
        if (c.isDigit())
            return number();
        if (c == u'\'')
            return string();
        if (accept(u"(")) {
            const int inner = expression();
            if (inner < 0)
                return -1;
            if (!accept(u")"))
                return fail(QStringLiteral("falta «)»"));
            return inner;
        }
        QString first, second;
        bool dotted = false;
        if (accept(u"<")) {
            if (!name(first, second, dotted) || !accept(u">"))
                return fail(QStringLiteral("referencia entre «<» y «>» mal formada"));
            return reference(first, second, dotted);
        }
        if (!name(first, second, dotted))
            return fail(QStringLiteral("carácter inesperado «%1»").arg(c));
        if (!dotted && accept(u"("))
            return call(first);
        return reference(first, second, dotted);
    }

    Program& m_p;
    QStringView m_src;
    const Scope& m_scope;
    // Index into m_src of the next unread character.
    qsizetype m_pos = 0;
    int m_depth = 0;
    // Set while an aggregate's arguments are being parsed, to reject a total inside another total.
    bool m_inAggregate = false;
    QString m_error;
};

// Nodes refer to each other by index and not by address, so growing the vector keeps the links
// valid.
int Program::add(Node node)
{
    m_nodes.push_back(std::move(node));
    return int(m_nodes.size() - 1);
}

// State 0 means not compiled, 1 means being compiled, 2 means done. Reaching state 1 again means a
// cycle, as with a = b + 1 and b = a. The arrays grow to the variable count on first use. Root and
// error are cached, so every later reference reuses the first compilation, including the depth it
// started from.
int Program::variableRoot(int index, const Scope& scope, int depth, QString& error)
{
    if (m_variableState.size() < scope.variables->size()) {
        m_variableState.resize(scope.variables->size(), 0);
        m_variableRoots.resize(scope.variables->size(), -1);
        m_variableErrors.resize(scope.variables->size());
    }
    const auto i = std::size_t(index);
    if (m_variableState[i] == 1) {
        error = QStringLiteral("se define a sí misma");
        return -1;
    }
    if (m_variableState[i] == 0) {
        m_variableState[i] = 1;
        Scope own = scope;
        own.hostBand = -1; // a variable belongs to no band, so it cannot hold an aggregate
        m_variableRoots[i]
            = Parser(*this, (*scope.variables)[i].expression, own, depth).parse(m_variableErrors[i]);
        m_variableState[i] = 2;
    }
    error = m_variableErrors[i];
    return m_variableRoots[i];
}

int Program::compile(QStringView source, const Scope& scope, QString& error)
{
    return Parser(*this, source, scope, 0).parse(error);
}

// Only a root that is itself a Field node counts, so "x + 0" does not.
bool Program::isField(int root, int& dataset, int& field) const
{
    const Node& n = m_nodes[std::size_t(root)];
    if (n.op != Op::Field)
        return false;
    dataset = n.index;
    field = n.field;
    return true;
}

// An aggregate's argument is not among its a, b and c children, so it is followed on its own.
bool Program::usesTotalPages(int root) const
{
    if (root < 0)
        return false;
    const Node& n = m_nodes[std::size_t(root)];
    if (n.op == Op::TotalPages)
        return true;
    if (n.op == Op::Aggregate)
        return usesTotalPages(m_aggregates[std::size_t(n.index)].argument);
    return usesTotalPages(n.a) || usesTotalPages(n.b) || usesTotalPages(n.c);
}

// Marks every dataset that the expression reads from the current row. used must have one entry for
// each source. Aggregate arguments are skipped because their values arrive through
// context.aggregates.
void Program::sourcesOf(int root, std::vector<bool>& used) const
{
    if (root < 0)
        return;
    const Node& n = m_nodes[std::size_t(root)];
    if (n.op == Op::Field)
        used[std::size_t(n.index)] = true;
    if (n.op == Op::Aggregate)
        return;
    sourcesOf(n.a, used);
    sourcesOf(n.b, used);
    sourcesOf(n.c, used);
}

// Walks the tree recursively from root. Field nodes read context.rows at their source index, so
// rows must cover every source the expression uses.
Value Program::evaluate(int root, const EvalContext& context) const
{
    const Node& n = m_nodes[std::size_t(root)];
    switch (n.op) {
    case Op::Constant:
        return n.constant;
    case Op::Field: {
        const DataSource& source = (*context.datasets)[std::size_t(n.index)];
        return fieldValue(*source.dataset, context.rows[n.index], n.field);
    }
    case Op::Page:
        return Value::number(context.page, 0);
    case Op::TotalPages:
        return Value::number(context.totalPages, 0);
    case Op::Date:
        return Value::fromDate(context.date);
    case Op::Time:
        return Value::fromTime(context.time);
    case Op::Variable:
        return evaluate(n.a, context);
    case Op::Negate:
        return negate(evaluate(n.a, context));
    case Op::Not: {
        const Value v = evaluate(n.a, context);
        // A non-Boolean operand, null included, gives null and not true.
        return v.type == Value::Type::Boolean ? Value::fromBool(!v.boolean) : Value();
    }
    case Op::Add: {
        Value a = evaluate(n.a, context), b = evaluate(n.b, context);
        // Joining texts treats a missing value as empty, as a person reading the listing would.
        if (a.type == Value::Type::Text && b.isNull())
            return a;
        if (b.type == Value::Type::Text && a.isNull())
            return b;
        return report::add(a, b);
    }
    case Op::Subtract:
        return subtract(evaluate(n.a, context), evaluate(n.b, context));
    case Op::Multiply:
        return multiply(evaluate(n.a, context), evaluate(n.b, context));
    case Op::Divide:
        return divide(evaluate(n.a, context), evaluate(n.b, context));
    case Op::Equal:
    case Op::NotEqual:
    case Op::Less:
    case Op::LessEqual:
    case Op::Greater:
    case Op::GreaterEqual: {
        // An empty optional, when the values cannot be compared, gives null and not false.
        const std::optional<int> c = compare(evaluate(n.a, context), evaluate(n.b, context));
        if (!c)
            return {};
        switch (n.op) {
        case Op::Equal:
            return Value::fromBool(*c == 0);
        case Op::NotEqual:
            return Value::fromBool(*c != 0);
        case Op::Less:
            return Value::fromBool(*c < 0);
        case Op::LessEqual:
            return Value::fromBool(*c <= 0);
        case Op::Greater:
            return Value::fromBool(*c > 0);
        default:
            return Value::fromBool(*c >= 0);
        }
    }
    case Op::And:
        // C++ short-circuiting means the right side is not evaluated once the left decides the
        // result.
        return Value::fromBool(truthy(evaluate(n.a, context)) && truthy(evaluate(n.b, context)));
    case Op::Or:
        return Value::fromBool(truthy(evaluate(n.a, context)) || truthy(evaluate(n.b, context)));
    case Op::Iif:
        // Only the chosen branch is evaluated, and a condition that is not Boolean true picks the
        // else branch.
        return evaluate(truthy(evaluate(n.a, context)) ? n.b : n.c, context);
    case Op::FormatFloat: {
        const Value pattern = evaluate(n.a, context), v = evaluate(n.b, context);
        if (pattern.type != Value::Type::Text || !v.isNumeric())
            return {};
        return Value::fromText(formatFloat(pattern.text, v, *context.locale));
    }
    case Op::FormatDateTime: {
        const Value pattern = evaluate(n.a, context), v = evaluate(n.b, context);
        if (pattern.type != Value::Type::Text || (v.type != Value::Type::Date && v.type != Value::Type::Time))
            return {};
        return Value::fromText(formatDateTime(pattern.text, v.date, v.time, *context.locale));
    }
    // The host band supplies its totals in indexInHost order. With no array supplied the result is
    // null.
    case Op::Aggregate:
        return context.aggregates ? context.aggregates[m_aggregates[std::size_t(n.index)].indexInHost]
                                  : Value();
    }
    return {};
}

} // namespace quelvar::report
