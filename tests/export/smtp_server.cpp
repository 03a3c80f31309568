/*
 * Test helpers for the e-mail exports, built on a Python script run with aiosmtpd. `SmtpServer`
 * needs a Python that can import aiosmtpd. It takes a free loopback port from `closedPort`, starts
 * the script's serve command on a temporary folder and that port, and counts as running only once
 * the script prints "ready". Messages are then read back from that folder: `received` counts the
 * .eml files, `message` runs the script's read command and parses the JSON it prints, and
 * `envelope` reads the matching .json file. `SilentServer` listens on a loopback port and never
 * accepts, and `closedPort` returns such a port after its socket is closed.
 */
#include "smtp_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quelvar::testing {

namespace {

    const QString kScript = QStringLiteral(QUELVAR_SMTP_SERVER_SCRIPT);

    // The Python on the PATH may be another than the system's, which has Debian's aiosmtpd.
    QString python()
    {
        // The search runs once per process and its result is kept. It tries the `python3` on the
        // PATH, then `/usr/bin/python3`, and accepts the first that imports aiosmtpd within 30 s.
        // When neither does, the result is an empty string and `SmtpServer` never starts.
        static const QString found = [] {
            for (const QString& candidate :
                { QStringLiteral("python3"), QStringLiteral("/usr/bin/python3") }) {
                QProcess p;
                p.start(candidate, { QStringLiteral("-c"), QStringLiteral("import aiosmtpd") });
                if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                    return candidate;
            }
            return QString();
        }();
        return found;
    }

    // JSON that fails to parse, or is not an object, yields an empty object.
    QJsonObject readJson(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

} // namespace

SilentServer::SilentServer()
{
    // The system completes the connections in the listen queue; nobody ever accepts them.
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    // The zero port lets the system choose a free one, which `getsockname` reads back. If any call
    // fails, `m_port` stays 0.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(m_socket, 8) == 0
        && getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        m_port = ntohs(address.sin_port);
}

SilentServer::~SilentServer() { close(m_socket); }

// The temporary server's destructor closes the socket when the statement ends, so nothing listens
// on the returned port.
int closedPort() { return SilentServer().port(); }

SmtpServer::SmtpServer(const QString& login, const QString& password)
{
    if (python().isEmpty())
        return;
    // The port was free a moment ago; the script binds it after being started.
    m_port = closedPort();
    QStringList arguments { kScript, QStringLiteral("serve"), m_folder.path(), QString::number(m_port) };
    if (!login.isEmpty())
        arguments << login << password;
    m_process.start(python(), arguments);
    m_running = m_process.waitForReadyRead(30000) && m_process.readAllStandardOutput().startsWith("ready");
}

SmtpServer::~SmtpServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing its standard input lets the script end by itself; after 10 s without exiting it is
    // killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

int SmtpServer::received() const
{
    return int(QDir(m_folder.path()).entryList({ QStringLiteral("*.eml") }, QDir::Files).size());
}

QJsonObject SmtpServer::message(int n) const
{
    QProcess p;
    p.start(
        python(), { kScript, QStringLiteral("read"), m_folder.filePath(QStringLiteral("%1.eml").arg(n)) });
    p.waitForFinished(30000);
    return readJson(p.readAllStandardOutput());
}

QJsonObject SmtpServer::envelope(int n) const
{
    QFile f(m_folder.filePath(QStringLiteral("%1.json").arg(n)));
    // A missing or unreadable envelope gives an empty object.
    return f.open(QIODevice::ReadOnly) ? readJson(f.readAll()) : QJsonObject();
}

} // namespace quelvar::testing
