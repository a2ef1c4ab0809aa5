#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::skin {

// Builds a ZIP archive in memory: deflated members with their sizes in the local headers
// (no data descriptors), so a forward walk over the local headers finds every member.
class ZipWriter {
public:
    bool add(const std::string& name, const std::vector<uint8_t>& data);
    // The archive with its central directory.
    std::vector<uint8_t> finish() const;

private:
    struct Member {
        std::string name;
        uint32_t crc, packedSize, size, offset;
        uint16_t method;
    };
    std::vector<uint8_t> bytes_;
    std::vector<Member> members_;
};

} // namespace orvan::skin
