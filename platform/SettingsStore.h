#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orvan {

// Text settings under a key path such as "Software\Vemo\Orvan\". The user's values live in
// a file below the XDG config folder ($XDG_CONFIG_HOME, else ~/.config); machine-wide
// defaults in the same place below each folder of $XDG_CONFIG_DIRS (else /etc/xdg). A value
// missing for the user is taken from the machine-wide files and copied to the user's file.
// Writes replace the file atomically under a lock, so processes may write at the same time.
class SettingsStore {
public:
    static constexpr size_t maxValueLength = 258;
    static constexpr const char* fileName = "settings.ini";

    static SettingsStore fromEnvironment();
    SettingsStore(std::string userFolder, std::vector<std::string> machineFolders);

    // An empty text is never written.
    bool write(const char* keyPath, const char* valueName, const char* text) const;
    // out (outSize bytes, always terminated) first receives the default; true when found.
    bool read(const char* keyPath, const char* valueName, char* out, size_t outSize, const char* defaultText) const;

    // The file holding the key's values below a config folder; empty for an unusable key.
    static std::string fileFor(const std::string& folder, const char* keyPath);

private:
    std::string userFolder_;
    std::vector<std::string> machineFolders_;
};

// out = "Software\<maker>\<product>\".
void formatSettingsKey(char* out, size_t outSize, const char* maker, const char* product);

// The store of the environment, read at each call.
bool writeRegistryString(const char* keyPath, const char* valueName, const char* text);
bool readRegistryString(const char* keyPath, const char* valueName, char* out, size_t outSize, const char* defaultText);

} // namespace orvan
