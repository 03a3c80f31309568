// Errors of the system: every failure travels as one of these up to the event guard.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <new>

namespace quelvar {

class Error : public std::exception {
public:
    explicit Error(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// What the user reads when memory runs out, instead of the allocator's own words: "No hay memoria
// suficiente para " and what could not be done.
inline QString outOfMemoryMessage(const QString& task)
{
    return QStringLiteral("No hay memoria suficiente para ") + task;
}

// The database's own text, as its client library formats it.
class DatabaseError : public Error {
public:
    using Error::Error;
};

} // namespace quelvar
