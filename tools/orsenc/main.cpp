// orvan-orsenc: builds a ".ors" sample file from WAV files and a zone description.
//
//   orvan-orsenc OUT.ors DESCRIPTION
//
// The description has one zone a line: a WAV path (relative to the description) followed by
// key=value fields: root=KEY low=KEY high=KEY loop=START (omit for no loop) form=16|24.
// Lines starting with '#' are comments. 16-bit WAVs are coded in the 16-bit form unless
// form=24; wider WAVs in the 24-bit form unless form=16 (then their top 16 bits are kept).

#include "tools/orsenc/SampleFileWriter.h"
#include "tools/orsenc/WavReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace orvan::orsenc;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT.ors DESCRIPTION\n", argv[0]);
        return 2;
    }
    std::ifstream description(argv[2]);
    if (!description) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    std::string base = argv[2];
    base = base.find('/') == std::string::npos ? "" : base.substr(0, base.rfind('/') + 1);

    std::vector<ZoneSource> zones;
    std::string line;
    for (int number = 1; std::getline(description, line); ++number) {
        std::istringstream fields(line);
        std::string wavPath;
        if (!(fields >> wavPath) || wavPath[0] == '#')
            continue;
        if (wavPath[0] != '/')
            wavPath = base + wavPath;
        WavData wav;
        std::string error;
        if (!readWav(wavPath, wav, error)) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[2], number, error.c_str());
            return 1;
        }
        ZoneSource zone;
        zone.sampleRate = wav.sampleRate;
        int form = wav.bitsPerSample == 16 ? 16 : 24;
        for (std::string field; fields >> field;) {
            const size_t eq = field.find('=');
            const std::string key = field.substr(0, eq);
            const int value = eq == std::string::npos ? 0 : std::atoi(field.c_str() + eq + 1);
            if (key == "root") zone.rootKey = value;
            else if (key == "low") zone.lowKey = value;
            else if (key == "high") zone.highKey = value;
            else if (key == "loop") zone.loopStart = value;
            else if (key == "form") form = value;
            else {
                std::fprintf(stderr, "%s:%d: unknown field %s\n", argv[2], number, key.c_str());
                return 1;
            }
        }
        zone.wide = form == 24;
        const int shift = wav.bitsPerSample == 16 ? (zone.wide ? -8 : 0) : (zone.wide ? 0 : 8);
        for (auto& channel : wav.channels)
            for (int32_t& x : channel)
                x = shift >= 0 ? x >> shift : x * 256;
        zone.channels = std::move(wav.channels);
        zones.push_back(std::move(zone));
    }
    if (zones.empty() || zones.size() > 128) {
        std::fprintf(stderr, "%s: 1 to 128 zones needed\n", argv[2]);
        return 1;
    }
    if (!writeSampleFile(argv[1], zones)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
