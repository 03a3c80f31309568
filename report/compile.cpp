// Turns a definition into its compiled form, collecting every problem instead of stopping.
#include "compiled_report.h"

#include "dataset.h"
#include "rich_text.h"

#include <algorithm>

namespace quelvar::report {

namespace {

    // Gives the kind's name for the duplicate-band problem below. compilePage only calls it for
    // the four kinds that take a page slot, so the default word is never reached from there.
    const char16_t* kindName(BandKind kind)
    {
        switch (kind) {
        case BandKind::ReportTitle:
            return u"título del informe";
        case BandKind::PageHeader:
            return u"encabezado de página";
        case BandKind::PageFooter:
            return u"pie de página";
        case BandKind::ReportSummary:
            return u"resumen del informe";
        default:
            return u"banda";
        }
    }

    // Splits a text into literal parts and bracketed expressions. Brackets inside quoted text
    // or nested brackets do not end an expression. Returns false for an unclosed bracket.
    bool splitSegments(const QString& text, std::vector<std::pair<bool, QString>>& parts)
    {
        qsizetype i = 0;
        QString literal;
        while (i < text.size()) {
            if (text[i] != u'[') {
                literal += text[i++];
                continue;
            }
            // The loop starts at the opening bracket itself, which raises depth to one, so the
            // expression ends at the bracket that brings depth back to zero. For "[a[b]c]" depth
            // goes 1, 2, 1, 0, and "a[b]c" is one expression.
            int depth = 0;
            QChar quote;
            qsizetype j = i;
            for (; j < text.size(); ++j) {
                const QChar c = text[j];
                // Inside quotes, only the same quote character ends the quoted text, so "['a]b']"
                // gives the single expression 'a]b'.
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == u'\'' || c == u'"') {
                    quote = c;
                } else if (c == u'[') {
                    ++depth;
                } else if (c == u']' && --depth == 0) {
                    break;
                }
            }
            // The text ran out before depth returned to zero, or inside an unclosed quote. Callers
            // discard whatever parts already holds.
            if (j >= text.size())
                return false;
            // std::exchange moves the pending literal out and leaves it empty. Text before each
            // expression becomes its own part, and two adjacent expressions get no empty literal
            // between them.
            if (!literal.isEmpty())
                parts.emplace_back(false, std::exchange(literal, QString()));
            // The brackets are dropped. For "Hola [x]!" the parts are (false, "Hola "), (true,
            // "x"), (false, "!"), since mid(6, 7 - 5 - 1) takes one character.
            parts.emplace_back(true, text.mid(i + 1, j - i - 1));
            i = j + 1;
        }
        if (!literal.isEmpty())
            parts.emplace_back(false, literal);
        return true;
    }

    // Finds a data source by name, ignoring case and skipping entries without a dataset. The first
    // match wins, and -1 means none; each caller in this file turns -1 into a problem.
    int sourceIndex(const CompiledReport& r, const QString& name)
    {
        for (std::size_t i = 0; i < r.sources.size(); ++i) {
            if (r.sources[i].dataset && r.sources[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }

    // Compiles one report in place, appending each problem it finds to report.problems and
    // carrying on, so a single run lists every error.
    class Compiler {
    public:
        explicit Compiler(CompiledReport& r)
            : m_r(r)
        {
        }

        void run()
        {
            // Every page appends its bands to the one report-wide vector, so band indices are
            // global across pages.
            for (const ReportPage& page : m_r.definition.pages)
                compilePage(page);
            // Sized only after every page has been compiled, so there is one list for each band of
            // every page.
            m_r.rowAggregates.assign(m_r.bands.size(), {});
            const auto& aggregates = m_r.program.aggregates();
            for (std::size_t a = 0; a < aggregates.size(); ++a) {
                // Each aggregate is listed twice: on the data band whose rows add into it, and on
                // the host band that holds it.
                m_r.rowAggregates[std::size_t(aggregates[a].dataBand)].push_back(int(a));
                m_r.bands[std::size_t(aggregates[a].hostBand)].aggregates.push_back(int(a));
            }
            // Runs last, because compileCrossTabs queues the tables while the pages are compiled,
            // and building them needs the program and the sources.
            buildCrossTables(m_r);
        }

    private:
        void problem(const QString& text) { m_r.problems.append(text); }

        void compilePage(const ReportPage& page)
        {
            CompiledPage p;
            p.page = &page;
            // Paper size and margins go from the page's values to layout units. The right margin
            // is not stored; it is only subtracted when the cross-tab room is computed below.
            p.width = page.paperWidth * kUnitsPerMm;
            p.height = page.paperHeight * kUnitsPerMm;
            p.left = page.marginLeft * kUnitsPerMm;
            p.top = page.marginTop * kUnitsPerMm;
            p.bottom = page.marginBottom * kUnitsPerMm;

            // Index of this page's first band in the global vector. Every loop below walks from
            // here to the end.
            const int first = int(m_r.bands.size());
            // Name, kind and global index of each band on this page, for the scopes that compile
            // this page's expressions.
            std::vector<BandName> names;
            for (const Band& band : page.bands) {
                names.push_back({ band.name, band.kind, int(m_r.bands.size()) });
                CompiledBand b;
                b.band = &band;
                // CompiledBand keeps a pointer into page.bands, which is why the report must not
                // move after compiling.
                m_r.bands.push_back(std::move(b));
            }

            // Each of the four page-level kinds takes the first band of that kind in definition
            // order. Any later band of the same kind is reported and left without a slot.
            for (int i = first; i < int(m_r.bands.size()); ++i) {
                int* slot = nullptr;
                switch (m_r.bands[std::size_t(i)].band->kind) {
                case BandKind::ReportTitle:
                    slot = &p.title;
                    break;
                case BandKind::PageHeader:
                    slot = &p.pageHeader;
                    break;
                case BandKind::PageFooter:
                    slot = &p.pageFooter;
                    break;
                case BandKind::ReportSummary:
                    slot = &p.summary;
                    break;
                default:
                    break;
                }
                if (!slot)
                    continue;
                if (*slot >= 0)
                    problem(QStringLiteral("%1: ya hay un %2 en la página, esta banda no se imprime")
                                .arg(m_r.bands[std::size_t(i)].band->name,
                                    QString::fromUtf16(kindName(m_r.bands[std::size_t(i)].band->kind))));
                else
                    *slot = i;
            }
            // Chains must exist before expressions are compiled, because a footer's scope needs
            // the data band of the chain it closes.
            buildChains(p, first);

            // Chains are made top to bottom, so this is the highest data band on the page, or -1
            // when there is none.
            const int defaultData = p.chains.empty() ? -1 : p.chains.front().data;
            for (int i = first; i < int(m_r.bands.size()); ++i) {
                CompiledBand& b = m_r.bands[std::size_t(i)];
                const BandKind kind = b.band->kind;
                Scope scope;
                scope.datasets = &m_r.sources;
                scope.variables = &m_r.definition.variables;
                scope.bands = &names;
                // These kinds become the host of aggregates compiled in their own texts; every
                // other kind gets hostBand -1.
                const bool mayTotal = kind == BandKind::GroupFooter || kind == BandKind::ReportSummary
                    || kind == BandKind::PageFooter || kind == BandKind::MasterData;
                scope.hostBand = mayTotal ? i : -1;
                // A master data band defaults to itself. A group footer defaults to the data band
                // of the chain it closes, so a total in a footer counts the rows of that band and
                // not the page's first one.
                scope.defaultDataBand = kind == BandKind::MasterData ? i : defaultData;
                for (const Chain& c : p.chains) {
                    if (std::find(c.footers.begin(), c.footers.end(), i) != c.footers.end())
                        scope.defaultDataBand = c.data;
                }
                compileBand(b, scope);
                // The room is measured from the band's left edge to the right margin: with paper
                // width 2100, right margin 100, left margin 100 and band left 50, the room is 1850
                // units.
                compileCrossTabs(
                    m_r, i, scope, p.width - page.marginRight * kUnitsPerMm - p.left - b.band->left);
            }
            // Header conditions use a fresh scope with only sources, variables and bands set.
            for (Chain& c : p.chains) {
                for (const int h : c.headers) {
                    const Band& header = *m_r.bands[std::size_t(h)].band;
                    int root = -1;
                    if (!header.condition.trimmed().isEmpty()) {
                        Scope scope;
                        scope.datasets = &m_r.sources;
                        scope.variables = &m_r.definition.variables;
                        scope.bands = &names;
                        QString error;
                        root = m_r.program.compile(header.condition, scope, error);
                        if (root < 0)
                            problem(QStringLiteral("%1: condición «%2»: %3")
                                        .arg(header.name, header.condition, error));
                    }
                    // One entry per header, even a blank or failed condition (-1), keeps
                    // conditions aligned with headers and footers.
                    c.conditions.push_back(root);
                }
            }
            // The page is moved in only after everything that writes into p is done.
            m_r.pages.push_back(std::move(p));
        }

        // Group headers above a data band and footers below it belong to it by design position:
        // the header nearest the band and the footer nearest it form the innermost group.
        void buildChains(CompiledPage& p, int first)
        {
            std::vector<int> order;
            for (int i = first; i < int(m_r.bands.size()); ++i)
                order.push_back(i);
            // stable_sort keeps definition order among bands with the same top.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return m_r.bands[std::size_t(a)].band->top < m_r.bands[std::size_t(b)].band->top;
            });
            std::vector<int> pendingHeaders;
            int last = -1; // the chain that footers now close
            std::size_t footersTaken = 0;
            for (const int i : order) {
                CompiledBand& b = m_r.bands[std::size_t(i)];
                switch (b.band->kind) {
                case BandKind::GroupHeader:
                    pendingHeaders.push_back(i);
                    // Footers met after a new header, but before its data band, find no chain to
                    // close and are reported.
                    last = -1;
                    break;
                case BandKind::MasterData: {
                    Chain c;
                    c.data = i;
                    // The data band takes every header met since the previous data band, outermost
                    // (highest) first.
                    c.headers = std::exchange(pendingHeaders, {});
                    c.footers.assign(c.headers.size(), -1);
                    // An empty dataset name leaves source at -1 without any problem.
                    if (!b.band->dataset.isEmpty()) {
                        b.source = sourceIndex(m_r, b.band->dataset);
                        if (b.source < 0)
                            problem(QStringLiteral("%1: el conjunto de datos «%2» no existe")
                                        .arg(b.band->name, b.band->dataset));
                    }
                    p.chains.push_back(std::move(c));
                    last = int(p.chains.size() - 1);
                    // The footers below this data band close its groups, starting from the
                    // innermost.
                    footersTaken = 0;
                    break;
                }
                case BandKind::GroupFooter:
                    if (last >= 0 && footersTaken < p.chains[std::size_t(last)].headers.size()) {
                        Chain& c = p.chains[std::size_t(last)];
                        // With headers [H1, H2], the first footer below the data band fills
                        // footers[1] and the next fills footers[0]. A third footer fails the size
                        // check and is reported.
                        c.footers[c.headers.size() - 1 - footersTaken++] = i;
                    } else {
                        problem(QStringLiteral("%1: pie de grupo sin encabezado de grupo, no se imprime")
                                    .arg(b.band->name));
                    }
                    break;
                default:
                    break;
                }
            }
            // Headers with no data band below them belong to no chain.
            for (const int h : pendingHeaders)
                problem(QStringLiteral("%1: encabezado de grupo sin banda de datos debajo, no se imprime")
                            .arg(m_r.bands[std::size_t(h)].band->name));
        }

        void compileBand(CompiledBand& b, const Scope& scope)
        {
            // A hidden band still groups and adds up its rows; it only prints nothing.
            b.height = b.band->visible ? b.band->height : 0;
            if (!b.band->visible)
                return;
            // One flag per source, so usedSources comes out in source order, with no duplicates.
            std::vector<bool> used(m_r.sources.size(), false);
            for (const ReportObject& o : b.band->objects) {
                // Cross-tabs grow beyond their band; the paginator places them.
                if (o.kind == ObjectKind::CrossTab)
                    continue;
                CompiledObject c;
                c.object = &o;
                // Centring uses the band's width: a band 100 wide and an object 40 wide give left
                // 30.
                c.left = o.centerInBand ? (b.band->width - o.width) / 2 : o.left;
                if (o.kind == ObjectKind::Line) {
                    c.mode = CompiledObject::Mode::Line;
                } else {
                    // Rich text also runs through compileText, so a bound field and the display
                    // formats apply to it as well; compileRichText then leaves bound objects
                    // alone.
                    compileText(c, o, scope);
                    if (o.kind == ObjectKind::RichText)
                        compileRichText(c, o, scope);
                    if (c.source >= 0)
                        used[std::size_t(c.source)] = true;
                    // Each compiled expression adds to used the sources it reads, next to the
                    // bound field's own source.
                    for (const Segment& s : c.segments)
                        m_r.program.sourcesOf(s.expression, used);
                    for (const RichTextField& f : c.richTextFields)
                        m_r.program.sourcesOf(f.expression, used);
                }
                b.objects.push_back(std::move(c));
            }
            for (std::size_t s = 0; s < used.size(); ++s) {
                if (used[s])
                    b.usedSources.push_back(int(s));
            }
        }

        void compileText(CompiledObject& c, const ReportObject& o, const Scope& scope)
        {
            c.mode = CompiledObject::Mode::Literal;
            // The object's lines join with newlines. This joined text is what a literal prints and
            // what templates are parsed from.
            c.literal = o.lines.join(u'\n');
            if (o.displayFormat.kind == DisplayFormat::Kind::Numeric) {
                c.numberFormat = parseNumberFormat(o.displayFormat.format);
                // An invalid format leaves numberFormat empty, so values print unformatted.
                if (!c.numberFormat)
                    problem(QStringLiteral("%1: formato numérico «%2» no válido")
                                .arg(o.name, o.displayFormat.format));
            } else if (o.displayFormat.kind == DisplayFormat::Kind::DateTime) {
                c.dateFormat = o.displayFormat.format;
            }
            // A bound field takes priority over the text. When the dataset or the field is
            // unknown, the problem is reported and the object stays Literal, printing its own
            // text.
            if (!o.field.isEmpty()) {
                const int source = sourceIndex(m_r, o.dataset);
                const int field
                    = source < 0 ? -1 : m_r.sources[std::size_t(source)].dataset->fieldIndex(o.field);
                if (field < 0) {
                    problem(QStringLiteral("%1: el campo enlazado «%2.\"%3\"» no existe")
                                .arg(o.name, o.dataset, o.field));
                    return;
                }
                c.mode = CompiledObject::Mode::Bound;
                c.source = source;
                c.field = field;
                return;
            }
            // Without the expressions flag, or without any '[', the text prints exactly as
            // written.
            if (!o.expressions || !c.literal.contains(u'['))
                return;
            std::vector<std::pair<bool, QString>> parts;
            if (!splitSegments(c.literal, parts)) {
                problem(QStringLiteral("%1: «%2»: falta «]»").arg(o.name, c.literal));
                return;
            }
            std::vector<Segment> segments;
            for (const auto& [isExpression, text] : parts) {
                Segment s;
                if (!isExpression) {
                    s.literal = text;
                } else {
                    QString error;
                    s.expression = m_r.program.compile(text, scope, error);
                    // Segments are stored only after every part compiles, so one bad expression
                    // leaves the whole object Literal, printing its raw bracketed text.
                    if (s.expression < 0) {
                        problem(QStringLiteral("%1: «[%2]»: %3").arg(o.name, text, error));
                        return;
                    }
                }
                segments.push_back(std::move(s));
            }
            c.mode = CompiledObject::Mode::Template;
            c.segments = std::move(segments);
        }

        // The brackets of a rich text are found in the text of its document, wherever its runs
        // of formatting begin and end, and filled at the same places of each band's copy.
        void compileRichText(CompiledObject& c, const ReportObject& o, const Scope& scope)
        {
            // Bound objects keep their field. The '[' check on the source text skips building a
            // document for rich text without brackets.
            if (c.mode == CompiledObject::Mode::Bound || !o.expressions || !o.richText.contains(u'['))
                return;
            // Brackets are searched in the document's raw text, so formatting runs inside the
            // source cannot split an expression.
            const QString text = richTextDocument(o.richText)->toRawText();
            std::vector<std::pair<bool, QString>> parts;
            if (!splitSegments(text, parts)) {
                problem(QStringLiteral("%1: falta «]» en el texto enriquecido").arg(o.name));
                return;
            }
            std::vector<RichTextField> fields;
            // Counts characters of the raw text. For "Total: [x] €" the field gets position 7 and
            // length 3, and counting resumes at 10.
            int position = 0;
            for (const auto& [isExpression, part] : parts) {
                if (!isExpression) {
                    position += int(part.size());
                    continue;
                }
                QString error;
                const int expression = m_r.program.compile(part, scope, error);
                // On any failure no fields are stored at all, and the rich text prints with its
                // brackets unfilled.
                if (expression < 0) {
                    problem(QStringLiteral("%1: «[%2]»: %3").arg(o.name, part, error));
                    return;
                }
                fields.push_back({ position, int(part.size()) + 2, expression });
                position += int(part.size()) + 2;
            }
            c.richTextFields = std::move(fields);
        }

        CompiledReport& m_r;
    };

} // namespace

void compileReport(CompiledReport& report) { Compiler(report).run(); }

// context.rows points at the caller's array. Changing that array moves the context to other rows
// without rebuilding it, which is how buildTable walks its rows.
EvalContext evalContext(const CompiledReport& report, const qsizetype* rows)
{
    EvalContext context;
    context.datasets = &report.sources;
    context.rows = rows;
    context.date = report.date;
    context.time = report.time;
    context.locale = &report.locale;
    return context;
}

namespace {

    QString fieldDisplay(const CompiledReport& r, const EvalContext& context, int source, int field)
    {
        const Dataset& ds = *r.sources[std::size_t(source)].dataset;
        const qsizetype row = context.rows[source];
        // A row outside the dataset, such as -1 when no row is current, shows as empty text.
        return row >= 0 && row < ds.rowCount() ? ds.displayText(row, field, r.locale) : QString();
    }

} // namespace

QString expressionText(const CompiledReport& r, const CompiledObject& o, int expression,
    const EvalContext& context, std::optional<double>* number)
{
    int source = -1, field = -1;
    const bool bare = r.program.isField(expression, source, field);
    // A bare field with no format, and no number wanted, skips evaluation and uses the dataset's
    // own display text.
    if (bare && !o.numberFormat && o.dateFormat.isEmpty() && !number)
        return fieldDisplay(r, context, source, field);
    const Value v = r.program.evaluate(expression, context);
    if (number && v.isNumeric())
        *number = v.toDouble();
    // A number format applies only to numeric values; any other value falls through to the later
    // cases.
    if (o.numberFormat && v.isNumeric())
        return applyNumberFormat(*o.numberFormat, v, r.locale);
    if (!o.dateFormat.isEmpty() && (v.type == Value::Type::Date || v.type == Value::Type::Time))
        return formatDateTime(o.dateFormat, v.date, v.time, r.locale);
    // A bare field whose value took no format keeps the dataset's display text rather than the
    // generic conversion.
    if (bare)
        return fieldDisplay(r, context, source, field);
    return toText(v, r.locale);
}

QString objectText(const CompiledReport& r, const CompiledObject& o, const EvalContext& context,
    std::optional<double>& number)
{
    // Reset first, so number stays empty unless the text is exactly one numeric value.
    number.reset();
    switch (o.mode) {
    case CompiledObject::Mode::Line:
        return {};
    case CompiledObject::Mode::Literal:
        return o.literal;
    case CompiledObject::Mode::Bound: {
        const Value v
            = fieldValue(*r.sources[std::size_t(o.source)].dataset, context.rows[o.source], o.field);
        if (v.isNumeric())
            number = v.toDouble();
        return fieldDisplay(r, context, o.source, o.field);
    }
    case CompiledObject::Mode::Template:
        break;
    }
    // Only a template of exactly one expression passes number on. "Total: [x]" has two segments,
    // so its number stays empty.
    const bool single = o.segments.size() == 1 && o.segments.front().expression >= 0;
    QString text;
    for (const Segment& s : o.segments) {
        text += s.expression < 0 ? s.literal
                                 : expressionText(r, o, s.expression, context, single ? &number : nullptr);
    }
    return text;
}

} // namespace quelvar::report
