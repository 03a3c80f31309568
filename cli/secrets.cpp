/*
 * Reads a password from the first source that has one: a named file, then an environment variable,
 * then a question typed at the controlling terminal with echo off. readSecret picks the source,
 * and firstLine cuts what the file or the terminal gave down to one line. askTerminal keeps the
 * terminal's saved settings in g_terminal and g_saved, which restoreTerminal shares, so that a
 * signal during the question still turns echo back on.
 */
#include "secrets.h"

#include <QFile>
#include <csignal>
#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace quelvar::batch {

namespace {

    // Keeps the bytes before the first newline and drops one trailing carriage return, so
    // "abc\r\nxyz" gives "abc".
    QString firstLine(const QByteArray& bytes)
    {
        QByteArray line = bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n'));
        if (line.endsWith('\r'))
            line.chop(1);
        return QString::fromLocal8Bit(line);
    }

    // The terminal's settings while its echo is off, for a signal to put back before the program ends.
    int g_terminal = -1;
    termios g_saved {};

    // Puts the default action back and raises the same signal again, so the program still ends the
    // way that signal asks, but with echo on.
    void restoreTerminal(int signal)
    {
        tcsetattr(g_terminal, TCSANOW, &g_saved);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    // Asked and read on the controlling terminal, whatever standard input and output are tied to.
    std::optional<QString> askTerminal(const QString& question)
    {
        FILE* tty = std::fopen("/dev/tty", "r+");
        if (!tty)
            return std::nullopt;
        const int fd = fileno(tty);
        termios saved {};
        if (!isatty(fd) || tcgetattr(fd, &saved) != 0) {
            std::fclose(tty);
            return std::nullopt;
        }
        g_terminal = fd;
        g_saved = saved;
        const int signals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
        for (int s : signals)
            std::signal(s, restoreTerminal);
        // Echo goes off before the question shows, so nothing typed after it is ever echoed.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        // TCSAFLUSH also throws away input that was typed before the question appeared.
        tcsetattr(fd, TCSAFLUSH, &quiet);
        std::fputs(question.toLocal8Bit().constData(), tty);
        std::fflush(tty);
        QByteArray typed;
        // Reading stops at end of file or at Enter, so an empty line gives an empty password
        // rather than no password.
        for (int c = std::fgetc(tty); c != EOF && c != '\n'; c = std::fgetc(tty))
            typed.append(char(c));
        tcsetattr(fd, TCSANOW, &saved);
        for (int s : signals)
            std::signal(s, SIG_DFL);
        std::fclose(tty);
        const QString secret = firstLine(typed);
        typed.fill('\0');
        return secret;
    }

} // namespace

QString readSecret(const SecretSource& source, const std::function<void(const QString&)>& warn)
{
    // Once a file is named, only the file is tried; a file that cannot be read throws instead of
    // falling back to the environment or the terminal.
    if (!source.file.isEmpty()) {
        QFile file(source.file);
        if (!file.open(QIODevice::ReadOnly)) {
            throw SecretError { QStringLiteral("No se pudo leer el archivo de la contraseña %1: %2")
                                    .arg(source.file, file.errorString()) };
        }
        if (file.permissions() & QFile::ReadOther)
            warn(QStringLiteral("todos los usuarios pueden leer el archivo de la contraseña %1 (chmod 600)")
                     .arg(source.file));
        // Only the first 4096 bytes are read, so the password must be on a first line that ends
        // within them.
        QByteArray bytes = file.read(4096);
        const QString secret = firstLine(bytes);
        bytes.fill('\0');
        return secret;
    }
    // An empty variable counts as unset and falls through to the terminal.
    if (const QString value = qEnvironmentVariable(source.variable); !value.isEmpty())
        return value;
    // The question is asked only when standard input is a terminal, so piped or scheduled runs
    // fail with `missing` instead of waiting for input.
    if (!source.question.isEmpty() && isatty(STDIN_FILENO)) {
        if (const std::optional<QString> typed = askTerminal(source.question))
            return *typed;
    }
    throw SecretError { source.missing };
}

} // namespace quelvar::batch
