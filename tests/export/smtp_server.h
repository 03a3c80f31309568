// A real SMTP server on 127.0.0.1 for the e-mail tests (aiosmtpd, through smtp_server.py), and
// the messages it received as Python's mail reader decodes them.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quelvar::testing {

class SmtpServer {
public:
    /// With a login the server offers AUTH and accepts only that account.
    explicit SmtpServer(const QString& login = {}, const QString& password = {});
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    /// False when no Python with aiosmtpd is installed or the server did not start.
    bool running() const { return m_running; }
    int port() const { return m_port; }
    /// How many messages arrived.
    int received() const;
    /// Message `n` (from 1): subject, from, to, date, body and attachments (filename,
    /// content_type, charset, data in base64).
    QJsonObject message(int n) const;
    /// Its envelope: from, to, authenticated.
    QJsonObject envelope(int n) const;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
    bool m_running = false;
};

/// A port on 127.0.0.1 that takes connections and never says a word.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

/// A port on 127.0.0.1 where nothing listens.
int closedPort();

} // namespace quelvar::testing
