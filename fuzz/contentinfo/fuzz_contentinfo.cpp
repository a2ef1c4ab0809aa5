// Parses any bytes as a package info text ("!Info.oed", "Info.osd"): nothing may read outside
// the text or overflow, and the record's texts stay terminated.

#include "content/ContentInfo.h"

#include <cstdint>
#include <cstring>

using namespace orvan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto length = static_cast<int32_t>(size > 1 << 20 ? 1 << 20 : size);
    if (const ContentInfo* info = parseContentInfo(reinterpret_cast<const char*>(data), length)) {
        volatile size_t n = std::strlen(info->name);
        (void)n;
    }
    freeContentInfoList();
    return 0;
}
