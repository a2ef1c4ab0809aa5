#pragma once

#include <cstddef>
#include <string>

namespace orvan {

// Lists a folder: a file by its name, a folder as "/" and its name ("/." and "/.." included),
// a hidden item (a name beginning with ".") as the empty name. Symbolic links are listed as
// what they point to.
class DirectoryScanner {
public:
    static constexpr size_t maxNameLength = 254;

    // folder may end in one "/" or "\"; null lists the current folder. createFolder creates
    // the (last level of the) folder first.
    DirectoryScanner(const char* folder, bool createFolder);
    ~DirectoryScanner();
    DirectoryScanner(const DirectoryScanner&) = delete;
    DirectoryScanner& operator=(const DirectoryScanner&) = delete;

    // name: at least maxNameLength + 2 bytes. False when no item is left or the folder cannot
    // be listed.
    bool next(char* name);
    void close();

private:
    std::string folder_;
    void* handle_ = nullptr;
    bool started_ = false;
};

} // namespace orvan
