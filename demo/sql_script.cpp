/*
 * Reads SQL scripts compiled in as Qt resources and readies them for the engine. scriptText loads
 * one as UTF-8. splitStatements cuts it into statements, following isql's SET TERM lines. sqlText
 * quotes a text literal. executeBlocks packs a list of statements, such as splitStatements
 * returns, into EXECUTE BLOCK texts under a size limit.
 */
#include "sql_script.h"

#include "error.h"

#include <QFile>

namespace quelvar::demo {

QString scriptText(const QString& name)
{
    QFile file(QStringLiteral(":/quelvar/demo/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se encontró el guion SQL ") + name);
    return QString::fromUtf8(file.readAll());
}

QStringList splitStatements(const QString& script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    for (const QString& line : script.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // SET TERM and comment lines count only between statements; inside a statement they stay
        // as its text. "SET TERM ^ ;" sets the terminator to "^".
        if (current.isEmpty()) {
            if (trimmed.isEmpty() || trimmed.startsWith(u"--"))
                continue;
            const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
            if (words.size() >= 3 && words[0].compare(u"SET", Qt::CaseInsensitive) == 0
                && words[1].compare(u"TERM", Qt::CaseInsensitive) == 0) {
                terminator = words[2];
                continue;
            }
        }
        if (trimmed.endsWith(terminator)) {
            // Only the text before the line's last terminator is kept, without a newline.
            current += line.left(line.lastIndexOf(terminator));
            statements.append(current.trimmed());
            current.clear();
        } else {
            current += line + u'\n';
        }
    }
    // A last statement without its terminator is still returned.
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

QString sqlText(const QString& text)
{
    QString quoted = text;
    // "O'Brien" becomes 'O''Brien'.
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QStringList executeBlocks(const QStringList& statements)
{
    // Firebird 3 takes statements of up to 64 KB; the margin covers bytes and the block's frame.
    constexpr qsizetype limit = 30000;
    QStringList blocks;
    QString body;
    auto flush = [&] {
        if (!body.isEmpty())
            blocks.append(QStringLiteral("EXECUTE BLOCK AS BEGIN\n") + body + QStringLiteral("END"));
        body.clear();
    };
    for (const QString& statement : statements) {
        // With 29,990 characters in the body, a 20-character statement starts a new block. A
        // single statement longer than the limit still gets a block of its own.
        if (body.size() + statement.size() > limit)
            flush();
        body += statement + QStringLiteral(";\n");
    }
    flush();
    return blocks;
}

} // namespace quelvar::demo
