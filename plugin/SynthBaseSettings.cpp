/*
 * Stores an instance's named settings as text under settingsKey_. Integers and booleans are turned
 * into text and back here, so the functions underneath handle strings alone. Each reader returns
 * whether the setting was found, and gives the caller's default when it was not.
 */
#include "plugin/SettingText.h"
#include "plugin/SettingsSeam.h"
#include "plugin/SynthBase.h"

#include <cstdio>

namespace orvan {

namespace {
constexpr int32_t kSettingCapacity = 260;
}

// A null defaultValue gives an empty string. Text longer than capacity - 1 characters is cut and
// still terminated, so out must hold capacity bytes.
bool SynthBase::readTextSetting(const char* name, char* out, int32_t capacity, const char* defaultValue)
{
    char text[kSettingCapacity] = {};
    const bool found = readSettingText(settingsKey_, name, text, kSettingCapacity);
    std::snprintf(out, static_cast<size_t>(capacity), "%s", found ? text : (defaultValue ? defaultValue : ""));
    return found;
}

void SynthBase::writeTextSetting(const char* name, const char* text) { writeSettingText(settingsKey_, name, text); }

bool SynthBase::readIntSetting(const char* name, int32_t& out, int32_t defaultValue)
{
    char text[kSettingCapacity] = {};
    out = defaultValue;
    if (!readSettingText(settingsKey_, name, text, kSettingCapacity))
        return false;
    out = settingToInt(text);
    return true;
}

void SynthBase::writeIntSetting(const char* name, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    writeSettingText(settingsKey_, name, text);
}

bool SynthBase::readBoolSetting(const char* name, bool& out, bool defaultValue)
{
    char text[kSettingCapacity] = {};
    out = defaultValue;
    if (!readSettingText(settingsKey_, name, text, kSettingCapacity))
        return false;
    out = settingToBool(text);
    return true;
}

void SynthBase::writeBoolSetting(const char* name, bool value)
{
    writeSettingText(settingsKey_, name, value ? "true" : "false");
}

} // namespace orvan
