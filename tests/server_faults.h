// Faults of the Firebird test server for the tests of everything that reads a company database: a
// server that is down, and a look at (and a cut of) the attachments that a program keeps on it.
#pragma once

#include "ansi.h"
#include "firebird.h"

#include <QByteArray>
#include <QString>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace quelvar::testing {

// A local TCP port held but not listened on, as a server that is down leaves it: a connect is
// refused at once, and no other program can take the port meanwhile.
class ClosedPort {
public:
    ClosedPort()
        : m_socket(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0
            || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no free local port";
        number = ntohs(address.sin_port);
    }
    ~ClosedPort() { close(m_socket); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int number = 0;

private:
    int m_socket;
};

// Lets the test user cut attachments to a company database off through the monitoring tables,
// which takes the administrator role in that database. Done through the embedded engine, before
// the server opens the database.
inline void allowCuts(const QString& file)
{
    fb::Attachment::attach({ toAnsi(file), "SYSDBA", {}, {}, true })
        .execute("grant rdb$admin to " + qgetenv("QUELVAR_TEST_USER"));
}

// The attachments to one company database on the server, seen by the test user in the
// administrator role that allowCuts gave it there; without it the user sees only their own.
class ServerMonitor {
public:
    explicit ServerMonitor(const QString& location)
        : m_db(fb::Attachment::attach({ toAnsi(location), qgetenv("QUELVAR_TEST_USER"),
            qgetenv("QUELVAR_TEST_PASSWORD"), "RDB$ADMIN", true }))
    {
    }
    // The attachments to the database, this one left out.
    std::vector<QByteArray> others()
    {
        std::vector<QByteArray> ids;
        fb::Cursor cursor
            = m_db.query("select cast(mon$attachment_id as varchar(20)) from mon$attachments "
                         "where mon$attachment_id <> current_connection and mon$system_flag = 0");
        while (const unsigned char* row = cursor.fetch())
            ids.push_back(fb::textValue(row, cursor.columns().at(0)));
        return ids;
    }
    // Whether the sales listing's cursor is open on another attachment.
    bool fetching()
    {
        fb::Cursor cursor = m_db.query("select count(*) from mon$statements where mon$state > 0 "
                                       "and mon$attachment_id <> current_connection "
                                       "and mon$sql_text containing 'rep_ventas_canal'");
        const unsigned char* row = cursor.fetch();
        return row && *reinterpret_cast<const qint64*>(row + cursor.columns().at(0).offset) > 0;
    }
    // Cuts the other attachments off, as the server does when it goes down.
    void cutOthers()
    {
        m_db.execute("delete from mon$attachments where mon$attachment_id <> current_connection "
                     "and mon$system_flag = 0");
    }

private:
    fb::Attachment m_db;
};

} // namespace quelvar::testing
