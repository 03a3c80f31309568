// libFuzzer target for the server list: any bytes give one entry per line end, none of them holding
// a line end or a NUL.
#include "installation.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList entries = quelvar::parseServerList(bytes);
    const qsizetype lineEnds = bytes.count('\n') + bytes.count('\r') - bytes.count("\r\n");
    if (entries.size() != lineEnds)
        std::abort();
    for (const QString& entry : entries) {
        if (entry.contains(u'\r') || entry.contains(u'\n') || entry.contains(QChar(0)))
            std::abort();
    }
    return 0;
}
