#pragma once

// Fixtures of the editor's content tests: skin and expansion packages written by Python's
// zipfile and scrambled with our own Scrambler, a mount table of fake drives, and a message
// box stand-in that records what the editor shows.

#include "platform/DriveEnumerator.h"
#include "platform/MessageBox.h"
#include "platform/Scrambler.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace orvan::test {

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A package at path of (member name, bytes) pairs, scrambled with key.
inline bool makePackage(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members,
                        uint32_t key)
{
    const std::string sources = path + ".members";
    std::string command = "python3 -c 'import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED)\n"
                          "for n, s in zip(sys.argv[2::2], sys.argv[3::2]): z.writestr(n, open(s, \"rb\").read())\n"
                          "z.close()' '" + path + "'";
    for (size_t k = 0; k < members.size(); ++k) {
        const std::string source = sources + "/" + std::to_string(k);
        writeBytes(source, members[k].second);
        command += " '" + members[k].first + "' '" + source + "'";
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const bool made = std::system(command.c_str()) == 0;
    std::filesystem::remove_all(sources);
    std::string bytes = readBytes(path);
    Scrambler scrambler;
    scrambler.setKey(key);
    scrambler.apply(bytes.data(), bytes.size(), 0);
    writeBytes(path, bytes);
    return made && !bytes.empty();
}

// Fixed drives of a mount table written for the test, each a folder below root.
class FakeDrives {
public:
    explicit FakeDrives(std::string root) : root_(std::move(root)) { std::filesystem::create_directories(root_ + "block"); }

    std::string add(const std::string& name)
    {
        const std::string mount = root_ + "drives/" + name;
        std::filesystem::create_directories(mount);
        table_ += "/dev/orvan-" + name + " " + mount + " ext4 rw 0 0\n";
        writeBytes(root_ + "mounts", table_);
        return mount + "/";
    }
    DriveEnumerator::Sources sources() const
    {
        DriveEnumerator::Sources s;
        s.mountTable = root_ + "mounts";
        s.blockDevices = root_ + "block";
        s.labels = root_ + "labels";
        return s;
    }

private:
    std::string root_;
    std::string table_;
};

// Records every message box; answers Yes (or OK).
class RecordedMessages : public MessageBoxPresenter {
public:
    struct Shown {
        unsigned flags;
        std::string title;
        std::string text;
    };
    RecordedMessages() { setMessageBoxPresenter(this); }
    ~RecordedMessages() override { setMessageBoxPresenter(nullptr); }
    int show(unsigned flags, const char* title, const char* text) override
    {
        shown.push_back({flags, title ? title : "", text ? text : ""});
        return 1;
    }
    std::vector<Shown> shown;
};

} // namespace orvan::test
