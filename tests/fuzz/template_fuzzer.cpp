// libFuzzer target for the template reader: any input is read without a crash, a hang or a leak,
// and whatever was read writes back and reads again to the same definition.
#include "template_file.h"

#include <cstdint>
#include <cstdlib>

using namespace quelvar::report;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ReportDefinition read;
    readTemplate(bytes, read);
    ReportDefinition back;
    if (!readTemplate(templateBytes(read), back).isEmpty() || !(back == read))
        std::abort();
    return 0;
}
