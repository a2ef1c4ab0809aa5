// orvan-presetgen: writes the demo program file that plays the factory sample sets.
//
//   orvan-presetgen OUT.fxp [--slot N=FOLDER/SET]...
//
// The demo plays "ROM/EPiano" on layer 1 over "ROM/Pad" on layer 2, with reverb and a quiet
// echo. --slot N=NAME (N = 0..3) puts another set into slot N, whose layer N then plays it;
// --slot N= empties the slot.

#include "plugin/model/PresetRecord.h"
#include "tools/presetgen/DemoProgram.h"
#include "tools/presetgen/ProgramFileWriter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace orvan;

namespace {

int usage(const char* program)
{
    std::fprintf(stderr, "usage: %s OUT.fxp [--slot N=FOLDER/SET]...\n", program);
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return usage(argv[0]);
    presetgen::SlotSets sets = presetgen::demoSlotSets();
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--slot") != 0 || i + 1 >= argc || !parseSlot(argv[++i], sets))
            return usage(argv[0]);
    }
    auto record = std::make_unique<PresetRecord>();
    presetgen::fillDemoProgram(*record, sets);
    std::string error;
    if (!presetgen::writeProgramFile(argv[1], *record, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
