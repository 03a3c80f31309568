// Passwords for the batch command: from a file, from the environment, or typed at a terminal
// without echo; never from the command line.
#pragma once

#include <QString>
#include <functional>

namespace quelvar::batch {

// Where a password may come from, in this order: the first line of `file` when one is named, then
// the environment variable, then a question on the terminal.
struct SecretSource {
    QString file;
    const char* variable = nullptr;
    QString question; // asked on the terminal, without echo; empty: never asked
    QString missing; // the reason given when no source has it
};

// A reason why no password could be had, in Spanish, naming its sources but never a secret.
struct SecretError {
    QString message;
};

// Throws SecretError when the file cannot be read, or with `missing` when nothing gives a password:
// no file, the variable unset or empty, and no terminal to ask on. `warn` hears of a file that every
// user can read.
QString readSecret(const SecretSource& source, const std::function<void(const QString&)>& warn);

} // namespace quelvar::batch
