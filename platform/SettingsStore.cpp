/*
 * Keeps named text values in files, one file per key path, with folders in the place of registry
 * keys. A read loads the user's file, then the machine folders' files in order, and copies a value
 * found there to the user's file. A write locks a file beside the settings, reloads them, changes
 * one value and renames a complete new file into place, so readers need no lock. Nothing is cached
 * between calls.
 */
#include "platform/SettingsStore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TextHelpers.h"

namespace orvan {

namespace {

struct Value {
    std::string name;
    std::string text;
};

std::atomic<unsigned> temporaryCounter{0};

// A raw line break would split the entry in two. "=" needs its escape only in names, since
// parseLine splits at the first bare one and takes later ones as text.
std::string escape(const std::string& text, bool isName)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '=': out += isName ? "\\=" : "="; break;
        default: out += c; break;
        }
    }
    return out;
}

// Splits "name=value" at the first unescaped "=" and undoes the escapes.
bool parseLine(const std::string& line, Value& value)
{
    if (line.empty() || line[0] == '#')
        return false;
    std::string* field = &value.name;
    value = {};
    bool separated = false;
    // The line a\=b=c gives the name "a=b" and the text "c". A backslash at the very end of the
    // line has nothing to escape and is kept.
    for (size_t k = 0; k < line.size(); ++k) {
        char c = line[k];
        if (c == '\\' && k + 1 < line.size()) {
            c = line[++k];
            *field += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else if (c == '=' && !separated) {
            separated = true;
            field = &value.text;
        } else {
            *field += c;
        }
    }
    return separated && !value.name.empty();
}

// A file that cannot be opened gives no values, just like an empty one. Comments and lines without
// a name or "=" are dropped, so the next write does not carry them over.
std::vector<Value> load(const std::string& path)
{
    std::vector<Value> values;
    std::ifstream in(path, std::ios::binary);
    Value value;
    for (std::string line; std::getline(in, line);)
        if (parseLine(line, value))
            values.push_back(value);
    return values;
}

// The result points into values and is valid only as long as that vector is unchanged.
const Value* find(const std::vector<Value>& values, const char* name)
{
    for (const Value& v : values)
        if (compareNoCase(v.name.c_str(), name) == 0)
            return &v;
    return nullptr;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Creates each level in turn: "/a/b" makes "/a", then "/a/b". The search starts at 1 because the
// part before a leading slash is empty, and mkdir fails on that.
bool makeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, or the loop might never end.
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return true;
}

// Temporary files of writers that died; only lock holders create them.
void removeLeftovers(const std::string& folder, const std::string& prefix)
{
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* item = ::readdir(dir))
            if (std::strncmp(item->d_name, prefix.c_str(), prefix.size()) == 0)
                ::unlinkat(::dirfd(dir), item->d_name, 0);
        ::closedir(dir);
    }
}

// Call with the lock held, as it deletes other temporary files. The new file is written in the
// same folder, because rename cannot cross file systems, and synced before the rename, so that a
// crash does not leave a partial file under the real name.
bool replaceFile(const std::string& path, const std::vector<Value>& values)
{
    std::string data = "# One setting a line: name=value (\\\\, \\n, \\r and \\= in names are escaped)\n";
    for (const Value& v : values)
        data += escape(v.name, true) + "=" + escape(v.text, false) + "\n";

    const std::string folder = folderOf(path);
    const std::string prefix = std::string(SettingsStore::fileName) + ".tmp";
    removeLeftovers(folder, prefix);
    const std::string temporary =
        folder + "/" + prefix + std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Makes the rename itself durable. The new file is already in place, so a failure here is not
    // reported.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string environmentOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : fallback;
}

} // namespace

SettingsStore::SettingsStore(std::string userFolder, std::vector<std::string> machineFolders)
    : userFolder_(std::move(userFolder)), machineFolders_(std::move(machineFolders))
{
}

// Without an absolute XDG_CONFIG_HOME and without HOME the user folder is empty: writes then fail
// and reads use the machine folders alone. Relative entries of XDG_CONFIG_DIRS are skipped.
SettingsStore SettingsStore::fromEnvironment()
{
    const char* home = std::getenv("HOME");
    const std::string user = environmentOr("XDG_CONFIG_HOME", home && home[0] ? std::string(home) + "/.config" : "");
    std::vector<std::string> machine;
    const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
    std::stringstream dirs(configDirs && configDirs[0] ? configDirs : "/etc/xdg");
    for (std::string folder; std::getline(dirs, folder, ':');)
        if (!folder.empty() && folder[0] == '/')
            machine.push_back(folder);
    return SettingsStore(user, machine);
}

// Both slashes separate parts and empty parts are skipped, so "Software\A\B\" becomes folder/A/B/
// plus fileName. "." and ".." void the whole path, since they could lead out of the folder. A path
// with no part left, such as "Software" alone, gives an empty string.
std::string SettingsStore::fileFor(const std::string& folder, const char* keyPath)
{
    if (folder.empty() || !keyPath)
        return {};
    std::string path = folder;
    bool first = true, any = false;
    std::stringstream parts(keyPath);
    for (std::string part; std::getline(parts, part, '\\');) {
        for (std::stringstream sub(part); std::getline(sub, part, '/');) {
            if (part.empty())
                continue;
            if (part == "." || part == "..")
                return {};
            // The registry's top level has no counterpart in the config folder.
            if (first && compareNoCase(part.c_str(), "Software") == 0) {
                first = false;
                continue;
            }
            first = false;
            path += "/" + part;
            any = true;
        }
    }
    return any ? path + "/" + fileName : std::string();
}

bool SettingsStore::write(const char* keyPath, const char* valueName, const char* text) const
{
    if (!text || !text[0] || !valueName || !valueName[0])
        return false;
    const std::string path = fileFor(userFolder_, keyPath);
    if (path.empty() || !makeFolders(folderOf(path)))
        return false;
    // The lock needs a file of its own: replaceFile puts a new file at path, and a lock on the old
    // one would no longer keep out writers that open the new one.
    const std::string lockPath = folderOf(path) + "/" + fileName + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return false;
    while (::flock(lock, LOCK_EX) != 0)
        if (errno != EINTR) {
            ::close(lock);
            return false;
        }
    // Loaded only under the lock, so that values saved by another writer in the meantime are kept.
    std::vector<Value> values = load(path);
    Value* existing = nullptr;
    for (Value& v : values)
        if (compareNoCase(v.name.c_str(), valueName) == 0)
            existing = &v;
    if (existing)
        existing->text = text;
    else
        values.push_back({valueName, text});
    const bool ok = replaceFile(path, values);
    ::close(lock); // releases the lock
    return ok;
}

bool SettingsStore::read(const char* keyPath, const char* valueName, char* out, size_t outSize, const char* defaultText) const
{
    if (!out || outSize == 0)
        return false;
    // The default goes in first, so the later false returns leave it in out.
    copyBounded(out, defaultText ? defaultText : "", outSize);
    if (!valueName)
        return false;
    const size_t limit = std::min(outSize, maxValueLength + 1);
    const std::string path = fileFor(userFolder_, keyPath);
    const std::vector<Value> userValues = path.empty() ? std::vector<Value>() : load(path);
    if (const Value* v = find(userValues, valueName)) {
        copyBounded(out, v->text.c_str(), limit);
        return true;
    }
    for (const std::string& folder : machineFolders_) {
        const std::string machinePath = fileFor(folder, keyPath);
        if (machinePath.empty())
            continue;
        const std::vector<Value> machineValues = load(machinePath);
        if (const Value* v = find(machineValues, valueName)) {
            copyBounded(out, v->text.c_str(), limit);
            // From now on the user's copy hides the machine's value. The full text is saved, even
            // if out received a shortened one. A failed write is ignored because the read has
            // succeeded, and an empty value is not copied, since write refuses it.
            write(keyPath, v->name.c_str(), v->text.c_str());
            return true;
        }
    }
    return false;
}

// The closing backslash and the empty part left by a null name do no harm, as fileFor skips empty
// parts.
void formatSettingsKey(char* out, size_t outSize, const char* maker, const char* product)
{
    if (out && outSize)
        std::snprintf(out, outSize, "Software\\%s\\%s\\", maker ? maker : "", product ? product : "");
}

// The store is built anew from the environment on each call, so a changed variable takes effect at
// once.
bool writeRegistryString(const char* keyPath, const char* valueName, const char* text)
{
    return SettingsStore::fromEnvironment().write(keyPath, valueName, text);
}

bool readRegistryString(const char* keyPath, const char* valueName, char* out, size_t outSize, const char* defaultText)
{
    return SettingsStore::fromEnvironment().read(keyPath, valueName, out, outSize, defaultText);
}

} // namespace orvan
