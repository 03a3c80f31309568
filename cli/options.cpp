/*
 * Describes the command line twice from one table and parses it into BatchOptions. synopsis(),
 * description() and sections() feed both helpText, plain text wrapped to 80 columns, and
 * manualPage, roff for a manual page, so the two list the same options, formats and exit codes.
 * The format list comes from the same export lists that formatIds() accepts. parseArguments looks
 * each argument up in rules(), storing text values into BatchOptions through member pointers and
 * every value in a map. Once all arguments are read, it checks dates, channels, template, format
 * and mail options, rejecting with UsageError.
 */
#include "options.h"

#include "dates.h"
#include "error.h"
#include "export_format.h"
#include "mail_sender.h"
#include "sales_query.h"
#include "sales_report.h"

#include <QMap>
#include <QRegularExpression>
#include <vector>

namespace quelvar::batch {

namespace {

    // Used in the synopsis, the version text and the indentation of the help's continuation lines,
    // where its length sets the column.
    const QString kProgram = QStringLiteral("ventas-canal");

    // One entry of a help section: an option with its value's name, a format, an exit code...
    struct Entry {
        // term is set in the help's left column and in bold in the manual; text is the description
        // beside it.
        QString term;
        QString text;
    };

    struct Section {
        QString title;
        // These members default to empty, so the entries in sections() can stop after the title or
        // the paragraphs.
        QStringList paragraphs = {};
        std::vector<Entry> entries = {};
        QStringList verbatim = {}; // lines shown as they are, such as a command to copy
    };

    // Keeps an option and its value together when a line is broken.
    constexpr QChar kTie(0xA0);

    // Each use on a line of its own.
    QStringList synopsis()
    {
        // Replaces the blanks inside each part with kTie, so wrapping breaks only between parts
        // and --cia CÓDIGO stays one word. helpText turns kTie back into a blank; manualPage turns
        // it into roff's unbreakable blank.
        const auto use = [](const QStringList& parts) {
            QStringList tied;
            for (QString part : parts)
                tied << part.replace(u' ', kTie);
            return kProgram + u' ' + tied.join(u' ');
        };
        const QStringList common { QStringLiteral("--cia CÓDIGO"), QStringLiteral("--usuario USUARIO"),
            QStringLiteral("--formato FORMATO") };
        // Two uses: writing a file with --salida, or mailing it with --enviar and --remitente.
        return { use(common
                     + QStringList { QStringLiteral("--salida ARCHIVO"), QStringLiteral("[OPCIONES]") }),
            use(common
                + QStringList { QStringLiteral("--enviar DIRECCIONES"),
                    QStringLiteral("--remitente DIRECCIÓN"), QStringLiteral("[OPCIONES]") }) };
    }

    QString description()
    {
        // Shared by the help text and the manual page's description section.
        return QStringLiteral(
            "Escribe sin ventana el resumen de ventas por canal de una compañía de la suite Quelvar: "
            "consulta en la base de datos Firebird de la compañía las ventas de un rango de canales y de "
            "fechas y escribe el listado agrupado por canal, o las filas del resultado, en un archivo; "
            "también puede enviarlo por correo. Da los mismos resultados que el programa de ventana "
            "resumen-ventas-canal y sirve para reportes programados (cron, temporizadores de systemd). "
            "No necesita pantalla.");
    }

    QString menuName(const report::ExportFormat& format)
    {
        QString text = format.menuText();
        // Removes every "...", e.g. a menu text Guardar como texto... becomes Guardar como texto.
        text.remove(QStringLiteral("..."));
        return text;
    }

    std::vector<Section> sections()
    {
        // Built anew on each call, so the format entries follow the current export lists.
        std::vector<Entry> formats;
        for (const report::ExportFormat* format : report::exportFormats())
            formats.push_back({ format->id(), QStringLiteral("el listado: ") + menuName(*format) });
        const QStringList rowKinds { QStringLiteral("texto separado por tabuladores"),
            QStringLiteral("valores separados por punto y coma"), QStringLiteral("tabla HTML"),
            QStringLiteral("tabla RTF"), QStringLiteral("hoja de Excel 97 (hasta 16.383 filas)") };
        const QStringList rowIds = rowFormatIds();
        // Row descriptions pair with rowFormatIds() by position. An id beyond the five
        // descriptions gets an empty text, because QStringList::value returns an empty string out
        // of range.
        for (qsizetype i = 0; i < rowIds.size(); ++i)
            formats.push_back({ rowIds[i], QStringLiteral("las filas del resultado: ") + rowKinds.value(i) });

        // The order here is the order in both outputs. The exit codes listed match the ExitCode
        // values in batch.h, and the environment entries include the two password variables the
        // batch run reads.
        return {
            { QStringLiteral("Conexión"), {},
                {
                    { QStringLiteral("--instalacion CARPETA"),
                        QStringLiteral(
                            "Carpeta de instalación de la suite, con SERVIDORES.cfg y las plantillas "
                            "del listado. Sin esta opción, la del registro, como en el programa de "
                            "ventana.") },
                    { QStringLiteral("--servidor CARPETA"),
                        QStringLiteral("Carpeta del servidor: la parte de la ubicación de la base de datos "
                                       "delante de /datos/, una carpeta local o servidor:carpeta. Sin esta "
                                       "opción, la primera línea de SERVIDORES.cfg.") },
                    { QStringLiteral("--cia CÓDIGO"),
                        QStringLiteral("Código de la compañía (obligatorio): la base de datos es "
                                       "CARPETA/datos/CÓDIGO/quelvar.fdb.") },
                    { QStringLiteral("--usuario USUARIO"),
                        QStringLiteral("Usuario de la base de datos (obligatorio); el listado lo imprime "
                                       "tras \"Impreso por:\".") },
                    { QStringLiteral("--clave-archivo ARCHIVO"),
                        QStringLiteral("Lee la contraseña de la primera línea de ARCHIVO.") },
                } },
            { QStringLiteral("Contraseña"),
                { QStringLiteral(
                    "La contraseña nunca se da en la línea de órdenes, donde la verían otros usuarios en la "
                    "lista de procesos. Se toma de --clave-archivo, si no de la variable de entorno "
                    "QUELVAR_CLAVE, y si no, cuando hay una terminal, se pide sin mostrarla en pantalla.") },
                {} },
            { QStringLiteral("Rangos"), {},
                {
                    { QStringLiteral("--desde CANAL"), QStringLiteral("Primer canal; sin él, 0.") },
                    { QStringLiteral("--hasta CANAL"),
                        QStringLiteral(
                            "Último canal; sin él, 999999, o el de --desde cuando se dio --desde.") },
                    { QStringLiteral("--fecha-inicial FECHA"),
                        QStringLiteral("Primer día; sin ella, el primero del mes actual. FECHA se escribe "
                                       "aaaa-mm-dd o en el formato de fecha corto de la configuración "
                                       "regional (LANG), por ejemplo dd/mm/aaaa con es_CO.UTF-8.") },
                    { QStringLiteral("--fecha-final FECHA"),
                        QStringLiteral("Último día; sin ella, el último del mes actual.") },
                    { QStringLiteral("--detalle"),
                        QStringLiteral("Incluye el detalle de los pedidos, con la plantilla del listado "
                                       "detallado.") },
                    { QStringLiteral("--plantilla NOMBRE"),
                        QStringLiteral("Imprime con la plantilla NOMBRE de la carpeta de plantillas "
                                       "(Facturacion/Reportes de la instalación) en lugar de la que elige "
                                       "--detalle; por ejemplo ventascanalxdia.fr3, las ventas de cada "
                                       "canal por día del mes.") },
                    { QStringLiteral("--titulo TEXTO"),
                        QStringLiteral("Título que el listado imprime; sin él, ninguno.") },
                } },
            { QStringLiteral("Salida"), {},
                {
                    { QStringLiteral("--formato FORMATO"),
                        QStringLiteral("Qué se escribe (obligatorio); los formatos están abajo.") },
                    { QStringLiteral("--salida ARCHIVO"),
                        QStringLiteral("Archivo que se escribe, tal como se nombra; un archivo que ya existe "
                                       "se reemplaza solo cuando el nuevo está completo. Obligatorio sin "
                                       "--enviar.") },
                } },
            { QStringLiteral("Formatos"),
                { QStringLiteral("Los formatos del listado son los de la vista previa, con sus opciones por "
                                 "omisión; los formatos datos- son los de la exportación de las filas.") },
                formats },
            { QStringLiteral("Correo"), {},
                {
                    { QStringLiteral("--enviar DIRECCIONES"),
                        QStringLiteral("Envía el archivo adjunto a estas direcciones, separadas por comas; "
                                       "con --salida también lo deja escrito.") },
                    { QStringLiteral("--remitente DIRECCIÓN"),
                        QStringLiteral("Remitente del mensaje (obligatorio con --enviar).") },
                    { QStringLiteral("--asunto TEXTO"),
                        QStringLiteral("Asunto; sin él, el título o \"Resumen ventas por canal\", con la "
                                       "compañía y las fechas.") },
                    { QStringLiteral("--mensaje TEXTO"),
                        QStringLiteral(
                            "Texto del mensaje; sin él, una línea con la compañía, las fechas y los "
                            "canales.") },
                    { QStringLiteral("--smtp-servidor SERVIDOR"),
                        QStringLiteral("Servidor de correo SMTP; sin él, localhost.") },
                    { QStringLiteral("--smtp-puerto PUERTO"),
                        QStringLiteral("Su puerto; sin él, 25. En el 465 se habla TLS desde el principio; en "
                                       "los demás se usa STARTTLS cuando el servidor lo ofrece.") },
                    { QStringLiteral("--smtp-usuario USUARIO"),
                        QStringLiteral("Cuenta en el servidor de correo; sin ella, se envía sin iniciar "
                                       "sesión. Su contraseña se toma de --smtp-clave-archivo o de "
                                       "QUELVAR_SMTP_CLAVE.") },
                    { QStringLiteral("--smtp-clave-archivo ARCHIVO"),
                        QStringLiteral("Lee la contraseña de la cuenta de correo de la primera línea de "
                                       "ARCHIVO.") },
                } },
            { QStringLiteral("Otras"), {},
                {
                    { QStringLiteral("--help"), QStringLiteral("Muestra esta ayuda y termina.") },
                    { QStringLiteral("--version"), QStringLiteral("Muestra la versión y termina.") },
                } },
            { QStringLiteral("Códigos de salida"), {},
                {
                    { QStringLiteral("0"), QStringLiteral("el archivo se escribió o se envió") },
                    { QStringLiteral("1"),
                        QStringLiteral("ninguna venta cumple los rangos; no se escribe ni se envía nada") },
                    { QStringLiteral("2"), QStringLiteral("argumentos incorrectos") },
                    { QStringLiteral("3"), QStringLiteral("error de la base de datos o de la conexión") },
                    { QStringLiteral("4"), QStringLiteral("error de la plantilla, del archivo o del envío") },
                } },
            { QStringLiteral("Entorno"), {},
                {
                    { QStringLiteral("QUELVAR_CLAVE"), QStringLiteral("contraseña de la base de datos") },
                    { QStringLiteral("QUELVAR_SMTP_CLAVE"),
                        QStringLiteral("contraseña de la cuenta de correo") },
                    { QStringLiteral("QUELVAR_REGISTRY"),
                        QStringLiteral("archivo de registro con la carpeta de instalación; sin ella, "
                                       "/etc/quelvar/registro.reg") },
                    { QStringLiteral("LANG, LC_ALL"),
                        QStringLiteral("configuración regional: formato de las fechas y de los importes") },
                } },
            { QStringLiteral("Ejemplo"),
                { QStringLiteral(
                    "El listado de mayo de la compañía 001 en PDF, con la contraseña en un archivo "
                    "que solo su dueño puede leer:") },
                {},
                { QStringLiteral("ventas-canal --cia 001 --usuario ANA --clave-archivo ~/.quelvar-clave \\"),
                    QStringLiteral("    --fecha-inicial 2026-05-01 --fecha-final 2026-05-31 \\"),
                    QStringLiteral("    --formato pdf --salida ventas-mayo.pdf") } },
        };
    }

    // Words of `text` in lines of at most `width` characters, each after `indent` blanks.
    QStringList wrapped(const QString& text, int indent, int width)
    {
        // Greedy: a word moves to a new line when indent, the line so far, one blank and the word
        // would exceed width. With indent 2, width 10 and "ab cde fgh", ab starts the line, and
        // cde fits (2+2+1+3=8). fgh would need 2+6+1+3=12, so the result is "  ab cde" and "
        // fgh". A longer word gets a line of its own and is never split; empty text gives no
        // lines.
        QStringList lines;
        QString line;
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && indent + line.size() + 1 + word.size() > width) {
                lines << QString(indent, u' ') + line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        if (!line.isEmpty())
            lines << QString(indent, u' ') + line;
        return lines;
    }

    // Roff: a backslash prints as \e, a hyphen of an option as \-, and a line must not start
    // with a control character.
    QString roff(QString text)
    {
        // Backslashes are escaped first so the backslashes added for hyphens are not doubled. The
        // example's trailing backslash therefore prints literally instead of joining lines.
        text.replace(u'\\', QStringLiteral("\\e"));
        text.replace(u'-', QStringLiteral("\\-"));
        // \& is a zero-width escape that keeps a leading dot or apostrophe from being read as a
        // request.
        if (text.startsWith(u'.') || text.startsWith(u'\''))
            text.prepend(QStringLiteral("\\&"));
        return text;
    }

    // An option's name in bold, its value's name in italics.
    QString roffTerm(const QString& term)
    {
        // A term starting with a hyphen and holding a blank splits at the first blank. --cia
        // CÓDIGO becomes .BI with "\-\-cia " quoted, keeping the blank with the bold part, and
        // CÓDIGO in italics. Anything else, such as the exit code 0 or LANG, LC_ALL, is bold
        // whole.
        const qsizetype space = term.indexOf(u' ');
        if (space < 0 || !term.startsWith(u'-'))
            return QStringLiteral(".B ") + roff(term);
        return QStringLiteral(".BI \"") + roff(term.left(space + 1)) + QStringLiteral("\" ")
            + roff(term.mid(space + 1));
    }

    // An option with neither member pointer keeps its value only in parseArguments' map for later
    // checks: the two dates, --enviar and --smtp-puerto.
    struct OptionRule {
        const char16_t* name;
        QString BatchOptions::*text = nullptr; // taken as given; null: read and checked below
        bool BatchOptions::*flag = nullptr; // a switch, without a value
    };

    QDate parseDate(const QString& option, const QString& text, const QLocale& locale)
    {
        // Compiled once. The ISO form is tried first, and text of that shape naming no real day,
        // such as month 13, is refused without trying the locale's format. Other text goes to
        // parseShortDate, whose Error is replaced by a UsageError naming both accepted forms.
        static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
        if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
            const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            if (date.isValid())
                return date;
        } else {
            try {
                return parseShortDate(text, locale);
            } catch (const Error&) {
            }
        }
        throw UsageError { QStringLiteral("%1 \"%2\" no es una fecha: escríbala aaaa-mm-dd o %3")
                               .arg(option, text, shortDateFormat(locale)) };
    }

    const std::vector<OptionRule>& rules()
    {
        using O = BatchOptions;
        // Built once. Only full, exact names match, so -h is not here; parseArguments handles it
        // apart.
        static const std::vector<OptionRule> all {
            { u"--instalacion", &O::installation },
            { u"--servidor", &O::server },
            { u"--cia", &O::company },
            { u"--usuario", &O::user },
            { u"--clave-archivo", &O::passwordFile },
            { u"--desde", &O::desde },
            { u"--hasta", &O::hasta },
            { u"--fecha-inicial" },
            { u"--fecha-final" },
            { u"--detalle", nullptr, &O::detail },
            { u"--plantilla", &O::templateName },
            { u"--titulo", &O::title },
            { u"--formato", &O::format },
            { u"--salida", &O::output },
            { u"--enviar" },
            { u"--remitente", &O::mailFrom },
            { u"--asunto", &O::subject },
            { u"--mensaje", &O::body },
            { u"--smtp-servidor", &O::smtpHost },
            { u"--smtp-puerto" },
            { u"--smtp-usuario", &O::smtpUser },
            { u"--smtp-clave-archivo", &O::smtpPasswordFile },
            { u"--help", nullptr, &O::help },
            { u"--version", nullptr, &O::version },
        };
        return all;
    }

    const OptionRule* findRule(QStringView name)
    {
        // Linear search by exact comparison; returns null for an unknown name.
        for (const OptionRule& rule : rules()) {
            if (name == QStringView(rule.name))
                return &rule;
        }
        return nullptr;
    }

} // namespace

QStringList rowFormatIds()
{
    // Ids in gridExportKinds() order with the same "datos-" prefix that outputOf in batch.cpp
    // matches, e.g. a kind named x gives datos-x.
    QStringList ids;
    for (const GridExportKind& kind : gridExportKinds())
        ids << QStringLiteral("datos-") + kind.name;
    return ids;
}

QStringList formatIds()
{
    // Listing formats first, then row formats. Used both to validate --formato and to list the
    // choices in its error.
    QStringList ids;
    for (const report::ExportFormat* format : report::exportFormats())
        ids << format->id();
    return ids + rowFormatIds();
}

BatchOptions parseArguments(const QStringList& arguments, const QLocale& locale)
{
    BatchOptions o;
    // Asking for help is never a mistake, whatever else the line holds.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        o.help = true;
        return o;
    }
    QMap<QString, QString> values;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The error gives the argument's position, counting from 1, rather than its text.
        if (!argument.startsWith(QStringLiteral("--"))) {
            // Not repeated: a stray argument may well be a password typed where it does not belong.
            throw UsageError {
                QStringLiteral("Sobra el argumento %1: las opciones empiezan por --").arg(i + 1)
            };
        }
        // Split at the first =, so --salida=a=b gives the value a=b.
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        // Matched by name, also in the --clave=... form, to say where the password goes instead of
        // reporting an unknown option.
        if (name == u"--clave" || name == u"--password" || name == u"--contrasena"
            || name == u"--contraseña") {
            throw UsageError { QStringLiteral(
                "La contraseña no se da en la línea de órdenes, donde otros usuarios la verían: póngala en "
                "QUELVAR_CLAVE, en un archivo nombrado con --clave-archivo, o escríbala cuando se pida") };
        }
        const OptionRule* rule = findRule(name);
        if (!rule)
            throw UsageError { QStringLiteral("La opción %1 no existe").arg(name) };
        // Switches refuse =value. Since they never enter the map, they may be repeated without
        // error.
        if (rule->flag) {
            if (equals >= 0)
                throw UsageError { QStringLiteral("La opción %1 no lleva valor").arg(name) };
            o.*rule->flag = true;
            continue;
        }
        QString value;
        if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else {
            // Without =, the next argument is the value whatever it looks like: --titulo --detalle
            // sets the title to --detalle.
            if (i + 1 >= arguments.size())
                throw UsageError { QStringLiteral("Falta el valor de %1").arg(name) };
            value = arguments[++i];
        }
        // Only valued options are checked for repeats, and a repeat stops parsing rather than
        // choosing one value.
        if (values.contains(name))
            throw UsageError { QStringLiteral("La opción %1 se dio más de una vez").arg(name) };
        values.insert(name, value);
        // Options without a field keep their value only in values.
        if (rule->text)
            o.*rule->text = value;
    }
    // --version needs nothing else, so it returns before any required option is checked.
    if (o.version)
        return o;

    // Dates are parsed after the loop, so an unknown option anywhere on the line is reported
    // before a bad date.
    if (values.contains(QStringLiteral("--fecha-inicial")))
        o.start = parseDate(
            QStringLiteral("--fecha-inicial"), values.value(QStringLiteral("--fecha-inicial")), locale);
    if (values.contains(QStringLiteral("--fecha-final")))
        o.end = parseDate(
            QStringLiteral("--fecha-final"), values.value(QStringLiteral("--fecha-final")), locale);

    // An empty value counts as missing, so --cia= gives the same error as leaving --cia out.
    const auto required = [](const QString& value, const char16_t* option) {
        if (value.isEmpty())
            throw UsageError { QStringLiteral("Falta %1").arg(QStringView(option)) };
    };
    required(o.company, u"--cia");
    required(o.user, u"--usuario");
    required(o.format, u"--formato");
    // Exact, case-sensitive match against the ids from formatIds().
    if (!formatIds().contains(o.format)) {
        throw UsageError { QStringLiteral("El formato \"%1\" no existe; los formatos son: %2")
                               .arg(o.format, formatIds().join(QStringLiteral(", "))) };
    }
    // An empty channel is skipped only when its option was not given; --desde= still reaches
    // checkChannelCode as an empty string. Its Error becomes a UsageError.
    for (const auto& [option, code] :
        { std::pair { u"--desde", o.desde }, std::pair { u"--hasta", o.hasta } }) {
        if (code.isEmpty() && !values.contains(QString::fromUtf16(option)))
            continue;
        try {
            checkChannelCode(QString::fromUtf16(option), code);
        } catch (const Error& e) {
            throw UsageError { e.message() };
        }
    }
    // Only a name: the folder of the suite's templates is the one place a template comes from.
    static const QRegularExpression plainName(QStringLiteral("^[^/\\\\]+$"));
    if (values.contains(QStringLiteral("--plantilla"))
        && (!plainName.match(o.templateName).hasMatch() || o.templateName == u"." || o.templateName == u".."))
        throw UsageError { QStringLiteral(
            "--plantilla lleva el nombre de un archivo de la carpeta de plantillas, sin carpeta") };
    // Only two given dates are compared here; Run::setRange compares again once the defaults are
    // filled.
    if (o.start && o.end && *o.start > *o.end) {
        throw UsageError { QStringLiteral("La fecha inicial %1 es posterior a la final %2")
                               .arg(o.start->toString(Qt::ISODate), o.end->toString(Qt::ISODate)) };
    }

    // Any Error from parsing the addresses becomes a UsageError. --remitente is parsed only to
    // validate it, and that result is discarded.
    if (values.contains(QStringLiteral("--enviar"))) {
        try {
            o.mailTo = report::mailAddresses(values.value(QStringLiteral("--enviar")));
            required(o.mailFrom, u"--remitente");
            report::mailAddresses(o.mailFrom);
        } catch (const Error& e) {
            throw UsageError { e.message() };
        }
        if (values.contains(QStringLiteral("--smtp-puerto"))) {
            bool ok = false;
            // toInt fails on non-numbers and on text with other characters; 0 and values above
            // 65535 are refused too.
            o.smtpPort = values.value(QStringLiteral("--smtp-puerto")).toInt(&ok);
            if (!ok || o.smtpPort < 1 || o.smtpPort > 65535)
                throw UsageError { QStringLiteral("--smtp-puerto debe ser un número entre 1 y 65535") };
        }
        // An empty host is refused, e.g. --smtp-servidor= with nothing after it.
        required(o.smtpHost, u"--smtp-servidor");
    } else {
        // Without --enviar, every mail option is an error rather than being ignored, and --salida
        // becomes required, since the file must go somewhere.
        for (const char16_t* mailOnly : { u"--remitente", u"--asunto", u"--mensaje", u"--smtp-servidor",
                 u"--smtp-puerto", u"--smtp-usuario", u"--smtp-clave-archivo" }) {
            if (values.contains(QString::fromUtf16(mailOnly)))
                throw UsageError { QStringLiteral("%1 solo sirve con --enviar").arg(QStringView(mailOnly)) };
        }
        required(o.output, u"--salida");
    }
    return o;
}

// The program name, a blank and the build's version string.
QString versionText() { return kProgram + u' ' + QStringLiteral(QUELVAR_VERSION); }

QString helpHint() { return QStringLiteral("«ventas-canal --help» explica las opciones"); }

QString helpText()
{
    QStringList lines;
    lines << QStringLiteral("Uso:");
    for (const QString& use : synopsis()) {
        // Continuation lines under the first option.
        const QStringList parts = wrapped(use, 0, 78);
        for (qsizetype i = 0; i < parts.size(); ++i)
            lines << (i == 0 ? QStringLiteral("  ") : QString(kProgram.size() + 3, u' '))
                    + QString(parts[i]).replace(kTie, u' ');
    }
    lines << QString() << wrapped(description(), 0, 80);
    for (const Section& section : sections()) {
        lines << QString() << section.title + u':';
        for (const QString& paragraph : section.paragraphs)
            lines << wrapped(paragraph, 2, 80);
        for (const Entry& entry : section.entries) {
            // The text beside a short term, below a long one.
            constexpr int column = 30;
            QStringList text = wrapped(entry.text, column, 80);
            const QString term = QStringLiteral("  ") + entry.term;
            if (term.size() < column - 1)
                text[0] = term + text[0].mid(term.size());
            else
                text.prepend(term);
            lines << text;
        }
        for (const QString& line : section.verbatim)
            lines << QStringLiteral("  ") + line;
    }
    // Every line, the last one too, ends with a newline.
    return lines.join(u'\n') + u'\n';
}

QString manualPage()
{
    QStringList lines;
    // The .TH date field is left empty and the version comes from versionText, escaped. .nh turns
    // hyphenation off for the whole page.
    lines << QStringLiteral(".\\\" -*- coding: UTF-8 -*-")
          << QStringLiteral(
                 ".\\\" Made from the text of ventas-canal --help; edit cli/options.cpp, not this file.")
          << QStringLiteral(".TH VENTAS\\-CANAL 1 \"\" \"%1\" \"Suite Quelvar\"").arg(roff(versionText()))
          << QStringLiteral(".nh") << QStringLiteral(".SH NOMBRE")
          << QStringLiteral(
                 "ventas\\-canal \\- resumen de ventas por canal de Quelvar sin ventana, para reportes "
                 "programados")
          << QStringLiteral(".SH SINOPSIS") << QStringLiteral(".ad l");
    const QStringList usage = synopsis();
    for (qsizetype i = 0; i < usage.size(); ++i) {
        if (i > 0)
            lines << QStringLiteral(".br");
        // Escaped first, and only then is kTie turned into roff's unbreakable blank, so the
        // backslash it adds is not escaped again. .br starts each use on a new line, and .ad l
        // before them turns justification off until .ad.
        lines << roff(usage[i]).replace(kTie, QStringLiteral("\\ "));
    }
    lines << QStringLiteral(".ad") << QStringLiteral(".SH DESCRIPCIÓN") << roff(description());
    for (const Section& section : sections()) {
        // Titles in capitals, e.g. Códigos de salida becomes CÓDIGOS DE SALIDA.
        lines << QStringLiteral(".SH ") + section.title.toUpper();
        for (const QString& paragraph : section.paragraphs)
            lines << QStringLiteral(".PP") << roff(paragraph);
        for (const Entry& entry : section.entries)
            lines << QStringLiteral(".TP") << roffTerm(entry.term) << roff(entry.text);
        if (!section.verbatim.isEmpty()) {
            // Verbatim lines are indented by .RS/.RE and left unfilled between .nf and .fi, so the
            // example's lines break where they do in the help.
            lines << QStringLiteral(".PP") << QStringLiteral(".RS") << QStringLiteral(".nf");
            for (const QString& line : section.verbatim)
                lines << roff(line);
            lines << QStringLiteral(".fi") << QStringLiteral(".RE");
        }
    }
    // Points to the manual page of the windowed program.
    lines << QStringLiteral(".SH VÉASE TAMBIÉN") << QStringLiteral(".BR resumen\\-ventas\\-canal (1)");
    return lines.join(u'\n') + u'\n';
}

} // namespace quelvar::batch
