// libFuzzer target for the registry file: any file opens the suite's key or not, and its directory
// value reads as text up to its first NUL, or as the error of a value of another type.
#include "error.h"
#include "registry.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quelvar;

namespace {
QString fileName;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir dir; // the reader takes a file, so each input is written to the same one
    fileName = dir.filePath(QStringLiteral("registro.reg"));
    qputenv("QUELVAR_REGISTRY", fileName.toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(fileName.toLocal8Bit().constData(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    const auto key
        = RegistryKey::open(RegistryKey::Root::LocalMachine, QStringLiteral("Software\\Dravon\\Quelvar2011"));
    if (!key)
        return 0;
    for (const QString& name : { QStringLiteral("Directorio"), QString() }) {
        try {
            const std::optional<QString> value = key->readString(name);
            if (value && value->contains(QChar(0)))
                std::abort();
        } catch (const Error&) {
        }
    }
    return 0;
}
