#include "connection.h"

#include "ansi.h"

namespace quelvar {

Connection::Connection(ParameterList params)
    : m_params(std::move(params))
{
}

void Connection::open()
{
    if (m_state == State::Open)
        return;
    fb::AttachParams attach;
    attach.location = toAnsi(m_params.value(QStringLiteral("Database")).trimmed());
    attach.user = toAnsi(m_params.value(QStringLiteral("User_Name")));
    // The client library reads the password in the system's own encoding and hands it on in UTF-8;
    // in Windows-1252 on a UTF-8 system a password with "ñ" was refused as a bad character.
    attach.password = m_params.value(QStringLiteral("Password")).toLocal8Bit();
    attach.role = toAnsi(m_params.value(QStringLiteral("RoleName")));
    attach.waitOnLocks
        = m_params.value(QStringLiteral("WaitOnLocks")).compare(u"False", Qt::CaseInsensitive) != 0;
    m_state = State::Connecting;
    try {
        m_attachment = fb::Attachment::attach(attach);
    } catch (...) {
        m_state = State::Closed;
        throw;
    }
    m_state = State::Open;
}

void Connection::close()
{
    m_attachment.detach();
    m_state = State::Closed;
}

void Connection::closeIfLost()
{
    if (m_state == State::Open && !m_attachment.ping())
        close();
}

fb::Attachment& Connection::attachment()
{
    open();
    return m_attachment;
}

} // namespace quelvar
