// The batch command's one job: the report that the options ask for, written or mailed, and an exit
// code a scheduler can act on.
#pragma once

#include "options.h"

#include <QElapsedTimer>
#include <QString>

namespace quelvar::batch {

enum ExitCode {
    Done = 0,
    NoRows = 1,
    BadArguments = 2,
    DatabaseFailed = 3,
    OutputFailed = 4,
};

// What the command tells on standard error: messages always, progress on one rewritten line only
// when a person watches a terminal.
class Console {
public:
    explicit Console(bool terminal);
    bool terminal() const { return m_terminal; }
    // Shown at most ten times a second, so that printing never slows the work down.
    void progress(const QString& text);
    void message(const QString& text);
    void warning(const QString& text);

private:
    void write(const QByteArray& bytes);
    void clearProgress();

    bool m_terminal;
    bool m_progressShown = false;
    QElapsedTimer m_sinceProgress;
};

// Runs the report the options ask for and returns its exit code; what went wrong is on `console`.
int runBatch(const BatchOptions& options, Console& console);

} // namespace quelvar::batch
