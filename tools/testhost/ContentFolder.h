#pragma once

#include "platform/SettingsStore.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvan::test {

// Factory sample files of a complete library: below this count the editor warns at open.
inline constexpr int kCompleteSampleRom = 505;

// Makes folder (ending in "/") a content folder the editor accepts: the factory test tone
// in Samples/ROM/ (unless one is there) and, beside it, romFiles - 1 further (empty) factory
// sample files.
inline void makeContentFolder(const std::string& folder, int romFiles = kCompleteSampleRom)
{
    const std::filesystem::path rom = std::filesystem::path(folder) / "Samples" / "ROM";
    std::filesystem::create_directories(rom);
    if (!std::filesystem::exists(rom / "0TestTone.ors")) // a real sample set stays as it is
        std::ofstream(rom / "0TestTone.ors", std::ios::binary) << "ors";
    for (int n = 1; n < romFiles; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Rom%03d.ors", n);
        std::ofstream(rom / name, std::ios::binary);
    }
}

// Stores folder as the product's "ContentPath" setting below the config folder (what
// XDG_CONFIG_HOME names for the plug-in), so the next instance opens on it.
inline bool setContentPathSetting(const std::string& configFolder, const std::string& folder)
{
    return SettingsStore(configFolder, {}).write("Software\\Vemo\\Orvan\\", "ContentPath", folder.c_str());
}

} // namespace orvan::test
