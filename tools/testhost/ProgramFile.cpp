/*
 * Turns the bytes of a program or bank file into its ids, name and chunk, and moves whole files
 * between disk and memory. The path overload loads the file and hands the bytes to the parser,
 * which checks the length before each group of reads. Problems found along the way are thrown as
 * std::runtime_error.
 */
#include "tools/testhost/ProgramFile.h"

#include "platform/vst/VstAbi.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvan::testhost {
namespace {

// The caller must have checked that at + 3 lies inside the data.
int32_t bigEndianAt(const std::vector<uint8_t>& d, size_t at)
{
    return static_cast<int32_t>((uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) |
                                uint32_t(d[at + 3]));
}

} // namespace

ProgramFile readProgramFile(const std::vector<uint8_t>& data)
{
    auto fail = [](const std::string& why) { throw std::runtime_error("program file: " + why); };
    // 24 bytes cover the fields up to fxVersion at 20, so the fixed reads below stay in bounds.
    if (data.size() < 24 || bigEndianAt(data, 0) != vst::kChunkMagic)
        fail("no 'CcnK' header");
    ProgramFile file;
    const int32_t magic = bigEndianAt(data, 8);
    file.fxID = bigEndianAt(data, 16);
    file.fxVersion = bigEndianAt(data, 20);
    size_t sizeAt = 0;
    if (magic == vst::kProgramChunkMagic) {
        file.preset = true;
        sizeAt = 56;
    } else if (magic == vst::kBankChunkMagic) {
        file.preset = false;
        sizeAt = 156;
    } else {
        fail("neither a program nor a bank in chunk form ('FPCh' or 'FBCh')");
    }
    // For a program this also covers the name at 28 to 55.
    if (data.size() < sizeAt + 4)
        fail("header cut short");
    if (file.preset) {
        const char* name = reinterpret_cast<const char*>(data.data() + 28);
        // A name that fills all 28 bytes has no terminator, hence the bounded length.
        file.name.assign(name, strnlen(name, 28));
    }
    const int32_t size = bigEndianAt(data, sizeAt);
    // The check above keeps this subtraction from wrapping. A program file of 100 bytes can hold a
    // chunk of at most 100 - 56 - 4 = 40 bytes; bytes after the chunk are ignored.
    if (size < 0 || static_cast<size_t>(size) > data.size() - sizeAt - 4)
        fail("chunk of " + std::to_string(size) + " bytes runs past the end of the file");
    file.chunk.assign(data.begin() + static_cast<std::ptrdiff_t>(sizeAt + 4),
                      data.begin() + static_cast<std::ptrdiff_t>(sizeAt + 4 + static_cast<size_t>(size)));
    return file;
}

std::vector<uint8_t> readBinaryFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open " + path);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeBinaryFile(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A failed open also ends here, since writing to a failed stream does nothing.
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

ProgramFile readProgramFile(const std::string& path) { return readProgramFile(readBinaryFile(path)); }

} // namespace orvan::testhost
