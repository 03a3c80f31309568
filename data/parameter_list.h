// The connection's name=value parameter list, with the case-insensitive rewrite rule of its setter.
#pragma once

#include <QString>
#include <QStringList>

namespace quelvar {

class ParameterList {
public:
    ParameterList() = default;
    explicit ParameterList(QStringList lines)
        : m_lines(std::move(lines))
    {
    }

    // Rewrites the first line whose name equals `name` ignoring case as "name=value", keeping the
    // caller's spelling of the name; appends the line when no name matches.
    void setValue(const QString& name, const QString& value);
    // The value of the first line whose name equals `name` ignoring case; empty when absent.
    QString value(const QString& name) const;
    const QStringList& lines() const { return m_lines; }

private:
    qsizetype indexOf(const QString& name) const;
    QStringList m_lines;
};

} // namespace quelvar
