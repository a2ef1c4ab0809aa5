#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvan::testhost::cli {

struct HeldNote {
    int key;
    int velocity;
    std::optional<double> seconds; // until the end when unset
};

struct Options {
    std::string command;
    std::string plugin;
    double rate = 44100;
    int block = 512;
    double tempo = 120;
    std::optional<double> seconds;
    std::string midi;
    std::vector<HeldNote> notes;
    std::string chunk;
    bool bank = false;
    std::string fxp;
    std::vector<std::pair<int, float>> params;
    bool accumulate = false;
    bool noTime = false;
    bool offline = false;
    bool floatWav = false;
    std::string hostProduct;
    std::string out;
    std::string saveChunks; // prefix of the .preset and .bank chunk files written after the render or edit
    std::vector<int> blocks; // bench
    int keys = 0;            // bench: distinct keys held while timing
    std::string screenshot;  // edit
    int idles = 20;          // edit: idle calls before the screenshot
    int cycles = 0;          // edit: open/close rounds before the one shown
    std::vector<std::string> drags; // edit: X,Y,DY of each mouse drag after the idle calls, in order
};

// Throws std::runtime_error with a message for the user.
Options parseOptions(int argc, char** argv);
const char* usage();

} // namespace orvan::testhost::cli
