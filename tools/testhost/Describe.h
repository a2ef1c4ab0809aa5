#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvan::testhost {

// Texts for what a plug-in reports.
std::string fourCharText(int32_t id);       // "ORVA"; hex when a byte is not printable
std::string effectFlagsText(int32_t flags); // "CanReplacing|ProgramChunks|IsSynth"
const char* plugCategoryName(int32_t category);

struct SignalLevel {
    float peak = 0; // largest magnitude
    double rms = 0;
    size_t nonFinite = 0; // NaN or infinite samples
};
SignalLevel measure(const std::vector<float>& samples);
double toDecibels(double level); // -inf for 0

} // namespace orvan::testhost
