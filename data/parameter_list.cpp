/*
 * Keeps connection parameters as raw lines and finds a line by the text before its first '=',
 * ignoring case. The setter and the getter both go through indexOf, so only the first matching
 * line is read or rewritten.
 */
#include "parameter_list.h"

namespace quelvar {

qsizetype ParameterList::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines[i];
        const qsizetype eq = line.indexOf(u'=');
        // A line without '=' counts wholly as its name, so setValue can rewrite it and value
        // returns empty for it.
        const QStringView lineName = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
        if (lineName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void ParameterList::setValue(const QString& name, const QString& value)
{
    const QString line = name + u'=' + value;
    const qsizetype i = indexOf(name);
    if (i < 0)
        m_lines.append(line);
    else
        m_lines[i] = line;
}

QString ParameterList::value(const QString& name) const
{
    const qsizetype i = indexOf(name);
    if (i < 0)
        return {};
    const QString& line = m_lines[i];
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

} // namespace quelvar
