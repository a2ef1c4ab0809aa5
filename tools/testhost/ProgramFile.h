#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::testhost {

// The chunk inside a program (".fxp", "FPCh") or bank ("FBCh") file in chunk form.
struct ProgramFile {
    bool preset;              // "FPCh"; a bank chunk otherwise
    int32_t fxID;             // the plug-in's unique id as stored
    int32_t fxVersion;
    std::string name;         // program name of an "FPCh" file
    std::vector<uint8_t> chunk;
};

// Big-endian header: "CcnK", byteSize, fxMagic, version, fxID, fxVersion, then for "FPCh"
// numParams, name[28], chunk size at 56 and the chunk at 60; for "FBCh" numPrograms and
// 128 reserved bytes, chunk size at 156 and the chunk at 160. Throws std::runtime_error
// for another magic (parameter-list forms included) or a chunk past the end of the data.
ProgramFile readProgramFile(const std::vector<uint8_t>& data);
ProgramFile readProgramFile(const std::string& path);

std::vector<uint8_t> readBinaryFile(const std::string& path); // throws when unreadable
void writeBinaryFile(const std::string& path, const std::vector<uint8_t>& data); // throws when unwritable

} // namespace orvan::testhost
