// Where the errors of the window's handlers end: Qt's event loop must never see an exception, so
// every handler runs through `guarded`, which shows the error and returns to the loop.
#pragma once

#include "dialogs.h"
#include "error.h"

#include <exception>

namespace quelvar {

// A full stop is added unless the text is empty or ends in a full stop or a character below it.
QString withFullStop(const QString& text);

// The default error box: error icon, the program's title, the text with its full stop.
void showDefaultError(Dialogs& dialogs, const QString& text);

// Runs a handler; an error it raises is shown in the default error box, and whatever the handler
// did before the error stays done.
template <typename Handler> void guarded(Dialogs& dialogs, Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const Error& e) {
        showDefaultError(dialogs, e.message());
    } catch (const std::bad_alloc&) {
        showDefaultError(dialogs, outOfMemoryMessage(QStringLiteral("terminar la operación")));
    } catch (const std::exception& e) {
        showDefaultError(dialogs, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace quelvar
