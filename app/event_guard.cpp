/*
 * Ends error texts with a full stop and shows them in an error box under the program's title.
 */
#include "event_guard.h"

namespace quelvar {

QString withFullStop(const QString& text)
{
    // Characters at or below '.' include ',' and '!', so those endings get no full stop added.
    if (text.isEmpty() || text.back() <= u'.')
        return text;
    return text + u'.';
}

void showDefaultError(Dialogs& dialogs, const QString& text)
{
    dialogs.error(programTitle(), withFullStop(text));
}

} // namespace quelvar
