/*
 * Turns a preset record into a chunk, puts a header in front and saves both as one file. The chunk
 * is built first because the header needs its size. The bytes go to a temporary file beside the
 * target and the rename comes last, so a failed write leaves an existing target as it was.
 */
#include "tools/presetgen/ProgramFileWriter.h"

#include "plugin/model/ChunkDirectories.h"
#include "plugin/ParameterTable.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/model/PresetRecord.h"
#include "plugin/ProgramFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace orvan::presetgen {

namespace {

constexpr ProgramFileIdentity kIdentity = {{'O', 'R', 'V', 'A'}, 0x02020000u, kProductParameterCount};

// The chunk's random part is fixed, so the same record always gives the same file.
void zeroRandomBytes(uint8_t* out, int32_t n) { std::memset(out, 0, static_cast<size_t>(n)); }

} // namespace

bool writeProgramFile(const std::string& path, PresetRecord& record, std::string& error)
{
    // The directories point into the record they are built over.
    auto directories = std::make_unique<ChunkDirectories>();
    directories->build(record);
    PresetChunk chunk;
    void* data = nullptr;
    const int32_t size = chunk.write(record, *directories, true, &data, &zeroRandomBytes);
    if (size <= 0 || !data) {
        error = "cannot build the preset chunk";
        return false;
    }
    uint8_t header[kProgramHeaderSize];
    writeProgramHeader(header, size, kIdentity, record.prop.name);

    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(static_cast<const char*>(data), size);
        out.close();
        // One test after close covers the open, both writes and the final flush, because a failed
        // stream stays failed.
        if (!out) {
            error = temporary + ": " + std::strerror(errno);
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code renamed;
    // The error_code overload reports a failed rename here instead of throwing, so the temporary
    // file can still be removed.
    std::filesystem::rename(temporary, path, renamed);
    if (renamed) {
        error = path + ": " + renamed.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace orvan::presetgen
