#pragma once

#include <map>
#include <string>

namespace orvan::testskin {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Every file of the test skin by name (PNG pictures, Skin.xml, its include and the font).
std::map<std::string, std::string> files();

// Writes the files into folder (created when missing). False when anything fails.
bool write(const std::string& folder);

} // namespace orvan::testskin
