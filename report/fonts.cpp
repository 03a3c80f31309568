/*
 * Maps a Windows font family to the one used on this platform: unchanged on Windows, and elsewhere
 * Arial Narrow, Arial and MS Sans Serif replaced, matched case-insensitively; pixelFont sizes that
 * family in pixels.
 */
#include "fonts.h"

namespace quelvar {

QString fontFamily(const QString& windowsFamily)
{
#ifdef _WIN32
    return windowsFamily;
#else
    if (windowsFamily.compare(u"Arial Narrow", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans Narrow");
    if (windowsFamily.compare(u"Arial", Qt::CaseInsensitive) == 0
        || windowsFamily.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return windowsFamily;
#endif
}

QFont pixelFont(const QString& windowsFamily, int pixelHeight)
{
    QFont font(fontFamily(windowsFamily));
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace quelvar
