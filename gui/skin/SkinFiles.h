#pragma once

#include "platform/File.h"

#include <cstddef>
#include <string>

namespace orvan {

// True for a name a skin may read: not empty, at most 259 characters, relative, with no ".."
// component and no backslash. A skin reads only inside its own folder or archive.
bool isSafeSkinFileName(const char* name);

// The files of the current skin: a scrambled package, the built-in archive or a plain folder.
class SkinFiles {
public:
    static constexpr size_t kMaxName = 259;

    SkinFiles() = default;
    SkinFiles(const SkinFiles&) = delete;
    SkinFiles& operator=(const SkinFiles&) = delete;

    // The built-in skin archive (scrambled with the skin key); the bytes stay the caller's.
    void setBuiltInArchive(const void* data, size_t size);

    // Opens the package path (name, or name + "." + extension). When it is no archive, the
    // built-in archive is used; without one, the folder named by name.
    void open(const std::string& name, const std::string& extension);
    void close();
    bool inArchive() const { return inArchive_; }

    // A whole file: from the package, else from the built-in archive; in folder mode from the
    // folder. False for a missing file or a name isSafeSkinFileName refuses.
    bool read(const char* name, std::string& out);

private:
    bool extractFrom(File& archive, const char* name, std::string& out);

    const void* builtInData_ = nullptr;
    size_t builtInSize_ = 0;
    File package_;
    File builtIn_;
    bool packageOpen_ = false;
    bool builtInOpen_ = false;
    bool inArchive_ = false;
    std::string folder_;
};

} // namespace orvan
