/*
 * Gives a test its own folder under /tmp, filled through paths relative to it.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A temporary folder removed with everything in it at the end of the test.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/orvan-test-XXXXXX";
        path_ = ::mkdtemp(pattern);
        // The closing slash lets the other methods join paths by plain appending.
        path_ += "/";
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + relative; }

    void write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path full = path_ + relative;
        // Missing parent folders are created first, since a stream creates only the file.
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }
    void mkdir(const std::string& relative) const { std::filesystem::create_directories(path_ + relative); }

private:
    std::string path_;
};
