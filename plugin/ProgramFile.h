#pragma once

// Program files (".fxp") in chunk form: a 60-byte big-endian header, then the plug-in's preset
// chunk. The bank form ("FBCh") is read too: its chunk size stands at 156 and the chunk at 160.

#include <cstddef>
#include <cstdint>

namespace orvan {

namespace vst {
class AudioEffect;
}

constexpr int32_t kProgramHeaderSize = 60;
constexpr int32_t kProgramChunkSizeOffset = 56;
constexpr int32_t kBankChunkSizeOffset = 156;
constexpr int32_t kBankHeaderSize = 160;
constexpr int32_t kProgramNameField = 28;

// What a written file says about the plug-in.
struct ProgramFileIdentity {
    char uniqueID[4];
    uint32_t version; // packed, one byte each, most significant first
    int32_t numParams;
};

enum class ProgramFileCheck {
    Ok,
    Unreadable,     // missing or not a regular file, or a read failed
    NotProgramFile, // wrong container magic, or the header is cut short
    ForeignPlugin,  // another plug-in's identifier
    UnknownKind,    // neither a program nor a bank in chunk form
    Truncated,      // the chunk size is negative, or the file shrank while it was read
    NoMemory,
};

struct ProgramFileLayout {
    bool isPreset = true;
    int32_t chunkOffset = 0;
    int32_t chunkSize = 0;
    int32_t bytesPresent = 0; // of the chunk, in the file; less than chunkSize when it ends early
};

// Checks the opening bytes of a file of fileSize bytes (head holds at least the header when the
// file has one) and finds its chunk.
ProgramFileCheck checkProgramFile(const uint8_t* head, size_t headSize, uint64_t fileSize, const char (&uniqueID)[4],
                                  ProgramFileLayout& layout);

// The 60-byte header for a chunk of chunkSize bytes; the name is cut to 23 characters.
void writeProgramHeader(uint8_t (&out)[kProgramHeaderSize], int32_t chunkSize, const ProgramFileIdentity& identity,
                        const char* programName);

// Writes the effect's current preset as a program file: the chunk is built first, then written
// to a temporary file beside the target, flushed and renamed over it. The target is untouched
// when anything fails.
bool saveProgramFile(vst::AudioEffect& effect, const ProgramFileIdentity& identity, const char* path);

// Reads a program or bank file and hands its chunk to the effect's setChunk. On any failure
// the effect is untouched.
ProgramFileCheck loadProgramFile(vst::AudioEffect& effect, const char (&uniqueID)[4], const char* path);

} // namespace orvan
