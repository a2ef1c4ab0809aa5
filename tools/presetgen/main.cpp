// orvan-presetgen: writes the demo program file that plays the factory sample sets.
//
//   orvan-presetgen OUT.fxp [--slot N=FOLDER/SET]... [--osc N:BYTE=VALUE]...
//
// The demo plays "ROM/EPiano" on layer 1 over "ROM/Pad" on layer 2, with reverb and a quiet
// echo. --slot N=NAME (N = 0..3) puts another set into slot N, whose layer N then plays it;
// --slot N= empties the slot; an "OSC/WAVE" name plays a waveform. --osc N:BYTE=VALUE sets
// byte BYTE (0..60) of slot N's source section, after the slots are filled.

#include "plugin/model/PresetRecord.h"
#include "tools/presetgen/DemoProgram.h"
#include "tools/presetgen/ProgramFileWriter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace orvan;

namespace {

int usage(const char* program)
{
    std::fprintf(stderr, "usage: %s OUT.fxp [--slot N=FOLDER/SET]... [--osc N:BYTE=VALUE]...\n", program);
    return 2;
}

// "N=NAME" with N 0..3 and a name that fits the slot's field.
bool parseSlot(const std::string& text, presetgen::SlotSets& sets)
{
    if (text.size() < 2 || text[0] < '0' || text[0] >= '0' + presetgen::kSlots || text[1] != '=')
        return false;
    const std::string name = text.substr(2);
    if (name.size() >= PresetRecord::kOscNameSize) {
        std::fprintf(stderr, "--slot: '%s' is longer than %d characters\n", name.c_str(), PresetRecord::kOscNameSize - 1);
        return false;
    }
    if (!name.empty() && name.find('/') == std::string::npos) {
        std::fprintf(stderr, "--slot: '%s' is not FOLDER/SET\n", name.c_str());
        return false;
    }
    sets[size_t(text[0] - '0')] = name;
    return true;
}

struct OscByte {
    int slot, byte, value;
};

// "N:BYTE=VALUE" with N 0..3, BYTE within the section and VALUE a signed byte.
bool parseOscByte(const char* text, OscByte& b)
{
    char end = 0;
    if (std::sscanf(text, "%d:%d=%d%c", &b.slot, &b.byte, &b.value, &end) != 3)
        return false;
    return b.slot >= 0 && b.slot < presetgen::kSlots && b.byte >= 0 && b.byte < PresetRecord::kOscBytes &&
           b.value >= -128 && b.value <= 127;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return usage(argv[0]);
    presetgen::SlotSets sets = presetgen::demoSlotSets();
    std::vector<OscByte> oscBytes;
    for (int i = 2; i < argc; ++i) {
        OscByte b{};
        if (std::strcmp(argv[i], "--osc") == 0 && i + 1 < argc && parseOscByte(argv[i + 1], b)) {
            oscBytes.push_back(b);
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--slot") != 0 || i + 1 >= argc || !parseSlot(argv[++i], sets))
            return usage(argv[0]);
    }
    auto record = std::make_unique<PresetRecord>();
    presetgen::fillDemoProgram(*record, sets);
    for (const OscByte& b : oscBytes)
        record->osc[b.slot][b.byte] = static_cast<int8_t>(b.value);
    std::string error;
    if (!presetgen::writeProgramFile(argv[1], *record, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
