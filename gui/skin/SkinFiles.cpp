/*
 * Reads a skin's files whole into strings, from archives or from a plain folder. open settles the
 * source for the reads that follow: an archive that opens rules the folder out. The built-in
 * archive is opened next to the package, so read can take from it a file the package lacks.
 */
#include "gui/skin/SkinFiles.h"

#include <cstring>

namespace orvan {

// Walks the name part by part at each slash and refuses a part that is exactly two dots: a/../b
// fails, a..b passes.
bool isSafeSkinFileName(const char* name)
{
    if (!name || !*name || std::strlen(name) > SkinFiles::kMaxName || name[0] == '/' || std::strchr(name, '\\'))
        return false;
    for (const char* part = name; part;) {
        const char* end = std::strchr(part, '/');
        const size_t length = end ? size_t(end - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part = end ? end + 1 : nullptr;
    }
    return true;
}

void SkinFiles::setBuiltInArchive(const void* data, size_t size)
{
    builtInData_ = data;
    builtInSize_ = size;
}

void SkinFiles::open(const std::string& name, const std::string& extension)
{
    close();
    const std::string path = extension.empty() ? name : name + "." + extension;
    package_.setScrambleKey(ScrambleKey::skin);
    packageOpen_ = package_.openZip("%s", path.c_str()) != nullptr;
    if (!packageOpen_)
        package_.close();
    // openMemory takes a signed 32-bit size, so a larger archive is left unopened.
    if (builtInData_ && builtInSize_ > 0 && builtInSize_ <= size_t(INT32_MAX)) {
        builtIn_.setScrambleKey(ScrambleKey::skin);
        builtInOpen_ = builtIn_.openMemory(builtInData_, int32_t(builtInSize_)) != nullptr;
        if (!builtInOpen_)
            builtIn_.close();
    }
    inArchive_ = packageOpen_ || builtInOpen_;
    folder_ = name;
}

void SkinFiles::close()
{
    package_.close();
    builtIn_.close();
    packageOpen_ = builtInOpen_ = inArchive_ = false;
}

bool SkinFiles::extractFrom(File& archive, const char* name, std::string& out)
{
    int32_t size = 0;
    void* data = archive.extract("%s", &size, name);
    if (!data)
        return false;
    // The copy goes by size, so zero bytes inside a file survive.
    out.assign(static_cast<const char*>(data), size_t(size));
    File::release(data);
    return true;
}

bool SkinFiles::read(const char* name, std::string& out)
{
    out.clear();
    if (!isSafeSkinFileName(name))
        return false;
    if (inArchive_)
        return (packageOpen_ && extractFrom(package_, name, out)) || (builtInOpen_ && extractFrom(builtIn_, name, out));
    // With an empty folder the path would become /name, at the file system's root.
    if (folder_.empty())
        return false;
    File file;
    int32_t size = 0;
    void* data = file.loadWhole("%s/%s", &size, folder_.c_str(), name);
    if (!data)
        return false;
    out.assign(static_cast<const char*>(data), size_t(size));
    File::release(data);
    return true;
}

} // namespace orvan
