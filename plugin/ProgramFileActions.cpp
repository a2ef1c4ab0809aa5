/*
 * Formats a printf-style path into a fixed buffer and, if that worked, hands it with the synth's
 * identity to the free functions of the same names that write or read the program file.
 */
#include "plugin/ProgramFile.h"
#include "plugin/SynthBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace orvan {

namespace {

constexpr int kPathCapacity = 4096;

// False when the formatted path does not fit: a cut path would name another file.
bool formatPath(char (&path)[kPathCapacity], const char* format, va_list args)
{
    const int n = std::vsnprintf(path, sizeof(path), format, args);
    // vsnprintf returns the full length without the terminator, so 4095 fits and 4096 does not; an
    // error (negative) and an empty path fail too.
    return n > 0 && n < int(sizeof(path));
}

} // namespace

bool SynthBase::saveProgramFile(const char* pathFormat, ...)
{
    char path[kPathCapacity];
    va_list args;
    va_start(args, pathFormat);
    const bool ok = formatPath(path, pathFormat, args);
    va_end(args);
    if (!ok)
        return false;
    ProgramFileIdentity identity{};
    // Four plain characters, without a terminator.
    std::memcpy(identity.uniqueID, description_.uniqueID, 4);
    identity.version = description_.version;
    identity.numParams = parameterCount_;
    return orvan::saveProgramFile(*this, identity, path);
}

bool SynthBase::loadProgramFile(const char* pathFormat, ...)
{
    char path[kPathCapacity];
    va_list args;
    va_start(args, pathFormat);
    const bool ok = formatPath(path, pathFormat, args);
    va_end(args);
    if (!ok)
        return false;
    return orvan::loadProgramFile(*this, description_.uniqueID, path) == ProgramFileCheck::Ok;
}

} // namespace orvan
