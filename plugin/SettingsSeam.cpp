#include "plugin/SettingsSeam.h"

namespace orvan {

bool readSettingText(const char*, const char*, char* out, int32_t capacity)
{
    if (out && capacity > 0)
        out[0] = 0;
    return false;
}

bool writeSettingText(const char*, const char*, const char*) { return false; }

} // namespace orvan
