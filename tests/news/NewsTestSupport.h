#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace orvan::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return path_; } // ends with "/"

private:
    std::string path_;
};

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Names of the entries of a folder, sorted.
std::vector<std::string> listFolder(const std::string& path);

// Runs an argument vector (no shell) and returns its exit status.
int runProgram(const std::vector<std::string>& argv);

// A w x h PNG of one colour, written by our PNG writer.
std::vector<uint8_t> solidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b);

// A ZIP archive made by Python's zipfile with the members in the order given.
std::vector<uint8_t> zipOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members);

std::vector<uint8_t> bytesOf(const std::string& text);

// TCP and UDP connection attempts of this process (through connect) since it started.
int inetConnectCount();

} // namespace orvan::test
