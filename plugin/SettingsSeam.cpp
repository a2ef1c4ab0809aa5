/*
 * Forwards text settings to the platform's settings store, converting the capacity on the way.
 */
#include "plugin/SettingsSeam.h"

#include "platform/SettingsStore.h"

namespace orvan {

bool readSettingText(const char* keyPath, const char* name, char* out, int32_t capacity)
{
    // A negative capacity would become a huge size_t below.
    if (!out || capacity <= 0)
        return false;
    return readRegistryString(keyPath, name, out, static_cast<size_t>(capacity), "");
}

bool writeSettingText(const char* keyPath, const char* name, const char* text)
{
    return writeRegistryString(keyPath, name, text);
}

} // namespace orvan
