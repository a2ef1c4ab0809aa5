// orvan-factory-content: builds the factory sample library from our own synthesised takes.
//
//   orvan-factory-content CONTENT_FOLDER [SOURCES_FOLDER]
//
// Writes CONTENT_FOLDER/Samples/ROM/ with "0TestTone.ors", the multi-zone sets and the info
// file "!Info.oed" that lists the folder as "ROM". With SOURCES_FOLDER, every take is also
// written there as a WAV file with a zone description for orvan-orsenc.

#include "tools/factory-content/Synthesis.h"
#include "tools/factory-content/WavWriter.h"
#include "tools/orsenc/SampleFileWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace orvan;
using namespace orvan::factory;

namespace {

constexpr int32_t kRate = 44100;
constexpr double kPadAttack = 0.5;
constexpr double kPadLoop = 2.0;
// The factory folder's info record: id, required version 2.2.0, name, author, alias, text.
constexpr const char* kFactoryInfo = "1 2.2.0 ROM Orvan ROM Factory_sample_sets";

// Key 69 is 440 Hz and twelve keys double the pitch, so key 57 gives 220 Hz.
double keyFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// One output set: take is called once for each root and returns that zone without its key range.
// The roots must be in ascending order, because assignKeyRanges splits the keyboard between
// neighbours. The name becomes the file name of the set and the prefix of its WAV files.
struct SetRecipe {
    const char* name;
    std::vector<int> roots;
    std::function<orsenc::ZoneSource(int root)> take;
};

// Wraps one channel as a zone. A loopStart of -1 stands for no loop, while 0 is a real loop start
// at the first sample. The key range is left for assignKeyRanges.
orsenc::ZoneSource mono(int root, std::vector<int32_t> samples, int32_t loopStart = -1)
{
    orsenc::ZoneSource z;
    z.sampleRate = kRate;
    z.rootKey = root;
    z.loopStart = loopStart;
    z.channels.push_back(std::move(samples));
    return z;
}

std::vector<SetRecipe> recipes()
{
    // The test tone fits 440 cycles into kRate frames, one second at 440 Hz, which matches its
    // root key 69 and lets it loop from sample 0. Adding the root to the pluck seed gives each
    // string its own noise while every run produces the same takes.
    return {
        {"0TestTone", {69}, [](int root) { return mono(root, testTone(kRate, 440, 0.5), 0); }},
        {"Pluck", {40, 52, 64, 76, 88},
         [](int root) { return mono(root, pluckedString(keyFrequency(root), kRate, 1.6, 1234u + root)); }},
        {"EPiano", {36, 48, 60, 72, 84}, [](int root) { return mono(root, fmPiano(keyFrequency(root), kRate, 2.0)); }},
        {"Pad", {36, 48, 60, 72},
         [](int root) {
             // This moves the pitch by at most 0.25 Hz for a 2 s loop; the zone's root key stays
             // the nominal one.
             const double f = loopableFrequency(keyFrequency(root), kPadLoop);
             // The loop starts at sample 22050, where the attack time ends. The second channel
             // differs in detune but uses the same attack and loop times, so both channels have
             // equal length.
             orsenc::ZoneSource z = mono(root, loopingPad(f, kRate, kPadAttack, kPadLoop, 1.0 / kPadLoop),
                                         static_cast<int32_t>(kPadAttack * kRate));
             z.channels.push_back(loopingPad(f, kRate, kPadAttack, kPadLoop, 1.5 / kPadLoop));
             return z;
         }},
    };
}

// Zone k covers the keys from the one after zone k-1's to halfway towards the next root.
void assignKeyRanges(std::vector<orsenc::ZoneSource>& zones)
{
    // The zones must already be sorted by root, and the loop must run upwards because each low key
    // is read from the zone before. Roots 36, 48, 60 and 72 give 0-42, 43-54, 55-66 and 67-127,
    // with no gaps or overlaps. A single zone gets all keys from 0 to 127.
    for (size_t k = 0; k < zones.size(); ++k) {
        zones[k].lowKey = k == 0 ? 0 : zones[k - 1].highKey + 1;
        zones[k].highKey = k + 1 == zones.size() ? 127 : (zones[k].rootKey + zones[k + 1].rootKey) / 2;
    }
}

bool writeSources(const std::string& folder, const SetRecipe& recipe, const std::vector<orsenc::ZoneSource>& zones)
{
    std::filesystem::create_directories(folder);
    std::ofstream description(folder + "/" + recipe.name + ".zones");
    description << "# " << recipe.name << ": one zone a line, WAV path then its fields\n";
    for (const orsenc::ZoneSource& z : zones) {
        // The root key keeps the names within a set distinct, and the description stores the bare
        // name, so the WAV files are found relative to its own folder.
        const std::string wav = std::string(recipe.name) + "-" + std::to_string(z.rootKey) + ".wav";
        if (!writeWav16(folder + "/" + wav, z.sampleRate, z.channels))
            return false;
        description << wav << " root=" << z.rootKey << " low=" << z.lowKey << " high=" << z.highKey;
        // A start of 0 must still be written, as the test tone loops from there; only negative
        // values leave the field out.
        if (z.loopStart >= 0)
            description << " loop=" << z.loopStart;
        description << "\n";
    }
    // Stream failures stick, so a failed open or an earlier failed write shows up here without a
    // test after each line.
    return static_cast<bool>(description);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s CONTENT_FOLDER [SOURCES_FOLDER]\n", argv[0]);
        return 2;
    }
    const std::string rom = std::string(argv[1]) + "/Samples/ROM";
    std::error_code error;
    // The overload with an error code reports a failure here instead of throwing, and a folder
    // that already exists is not an error.
    std::filesystem::create_directories(rom, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", rom.c_str(), error.message().c_str());
        return 1;
    }
    for (const SetRecipe& recipe : recipes()) {
        std::vector<orsenc::ZoneSource> zones;
        for (int root : recipe.roots)
            zones.push_back(recipe.take(root));
        // A zone's upper limit depends on the next root, so this waits until the whole set exists
        // and runs before either writer reads the ranges.
        assignKeyRanges(zones);
        const std::string path = rom + "/" + recipe.name + ".ors";
        if (!orsenc::writeSampleFile(path, zones)) {
            std::perror(path.c_str());
            return 1;
        }
        if (argc == 3 && !writeSources(argv[2], recipe, zones)) {
            std::fprintf(stderr, "%s: cannot write the sources of %s\n", argv[2], recipe.name);
            return 1;
        }
    }
    // The info file is written after all the sets, so a run that stops at a failed set does not
    // write it.
    std::ofstream info(rom + "/!Info.oed", std::ios::binary);
    info << kFactoryInfo;
    if (!info) {
        std::fprintf(stderr, "%s/!Info.oed: cannot write\n", rom.c_str());
        return 1;
    }
    return 0;
}
