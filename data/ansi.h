// Windows-1252, the single-byte code page in which the suite stores its text.
#pragma once

#include <QByteArray>
#include <QString>

namespace quelvar {

// Characters outside the code page become '?', as the Windows conversion does.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const char* bytes, qsizetype size);
inline QString fromAnsi(const QByteArray& bytes) { return fromAnsi(bytes.constData(), bytes.size()); }

} // namespace quelvar
