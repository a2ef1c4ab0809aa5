#pragma once

#include <string>
#include <vector>

namespace orvan::test {

// Runs sox on a mono 32-bit float WAV made from `input` and returns the processed samples;
// `effects` is the sox effect chain. An empty result means sox or the WAV handling failed,
// with the reason in `error`.
std::vector<float> runSox(const std::vector<float>& input, int rate, const std::string& effects,
    std::string& error);

} // namespace orvan::test
