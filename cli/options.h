// The batch command's command line: what it accepts, read into one set of choices, and the text
// that --help prints and the manual page is made from.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace quelvar::batch {

// What the command line asked for. Everything is checked except what needs the installation or the
// database; the password is never on it.
struct BatchOptions {
    bool help = false;
    bool version = false;

    QString installation; // empty: the registry's
    QString server; // empty: the server list's first entry
    QString company;
    QString user;
    QString passwordFile;

    QString desde; // as given; empty ones take the window's defaults
    QString hasta;
    std::optional<QDate> start;
    std::optional<QDate> end;
    bool detail = false;
    QString templateName; // a file of the templates folder; empty: the one --detalle picks
    QString title;

    QString format; // a listing format's id, or "datos-" and a kind of the rows' export
    QString output;

    QStringList mailTo;
    QString mailFrom;
    QString subject;
    QString body;
    QString smtpHost = QStringLiteral("localhost");
    int smtpPort = 25;
    QString smtpUser;
    QString smtpPasswordFile;
};

// Bad arguments: the message says what is wrong, without repeating a value that could be a secret.
struct UsageError {
    QString message;
};

// Reads the arguments that follow the program's name. Dates are taken in ISO form (2026-05-31)
// or in the short date format of `locale`. Throws UsageError.
BatchOptions parseArguments(const QStringList& arguments, const QLocale& locale);

// "datos-txt" ...: the ids of the rows' export, in the order of the window's save dialog.
QStringList rowFormatIds();
// Every format id the command writes: the listing's formats, then the rows'.
QStringList formatIds();

QString versionText();
// Said after a mistake on the command line.
QString helpHint();
// The --help text, lines of at most 80 characters.
QString helpText();
// The same text as a manual page in man(7) format.
QString manualPage();

} // namespace quelvar::batch
