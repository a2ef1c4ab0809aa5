#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> bytesOf(const std::string& text);

// Runs an argument vector (no shell), returning its exit status and its standard output.
int run(const std::vector<std::string>& argv, std::string* output = nullptr, const std::string& workingFolder = "");

} // namespace orvan::test
