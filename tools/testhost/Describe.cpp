/*
 * Turns raw values reported by a plug-in into readable text and reduces a sample buffer to level
 * figures. The functions share no state, so they can be called in any order. Values outside the
 * known names still yield text: hex digits or a fixed word.
 */
#include "tools/testhost/Describe.h"

#include "platform/vst/VstAbi.h"

#include <cmath>
#include <cstdio>

namespace orvan::testhost {

// Reads the bytes from the most significant down, so 0x4F525641 gives "ORVA". One unprintable byte
// discards the text so far and shows the whole id in hex.
std::string fourCharText(int32_t id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        // Bytes from 0x80 up fail this test whether char is signed (negative, below 0x20) or
        // unsigned (above 0x7E).
        if (c < 0x20 || c > 0x7E) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(id));
            return hex;
        }
        text += c;
    }
    return text;
}

std::string effectFlagsText(int32_t flags)
{
    using namespace vst;
    static constexpr struct {
        int32_t bit;
        const char* name;
    } kNames[] = {
        {effFlagsHasEditor, "HasEditor"},         {1 << 1, "HasClip"},       {1 << 2, "HasVu"},
        {1 << 3, "CanMono"},                      {effFlagsCanReplacing, "CanReplacing"},
        {effFlagsProgramChunks, "ProgramChunks"}, {effFlagsIsSynth, "IsSynth"},
        {effFlagsNoSoundInStop, "NoSoundInStop"}, {1 << 10, "ExtIsAsync"}, {1 << 11, "ExtHasBuffer"},
        {effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
    };
    std::string text;
    int32_t known = 0;
    for (const auto& f : kNames)
        if (flags & f.bit) {
            text += (text.empty() ? "" : "|");
            text += f.name;
            known |= f.bit;
        }
    // Bits without a name are kept as one hex remainder, so HasEditor plus bit 20 reads
    // "HasEditor|0x100000".
    if (flags & ~known) {
        char rest[32];
        std::snprintf(rest, sizeof rest, "%s0x%X", text.empty() ? "" : "|", static_cast<uint32_t>(flags & ~known));
        text += rest;
    }
    return text.empty() ? "none" : text;
}

const char* plugCategoryName(int32_t category)
{
    static constexpr const char* kNames[] = {"unknown",     "effect",   "synth",     "analysis",
                                             "mastering",   "spacializer", "room fx", "surround fx",
                                             "restoration", "offline process", "shell", "generator"};
    // The bound must match the length of kNames.
    return category >= 0 && category < 12 ? kNames[category] : "invalid";
}

SignalLevel measure(const std::vector<float>& samples)
{
    SignalLevel level;
    double sum = 0;
    size_t finite = 0;
    for (float s : samples) {
        // One NaN would spoil the sum, so such samples are counted and left out of peak, rms and
        // the divisor.
        if (!std::isfinite(s)) {
            ++level.nonFinite;
            continue;
        }
        level.peak = std::fmax(level.peak, std::fabs(s));
        sum += double(s) * s;
        ++finite;
    }
    level.rms = finite ? std::sqrt(sum / double(finite)) : 0.0;
    return level;
}

double toDecibels(double level) { return level > 0 ? 20.0 * std::log10(level) : -INFINITY; }

} // namespace orvan::testhost
