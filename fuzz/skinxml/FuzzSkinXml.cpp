// Skin.xml with its includes: the input is the description followed by included files, each
// introduced by a line "--- name". Every load is placed into a headless frame and freed again.
#include "gui/Frame.h"
#include "gui/skin/DisplayFormat.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinLayouts.h"
#include "platform/window/HeadlessWindowPort.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

class AnyControl : public orvan::SkinControlSource {
public:
    orvan::Control* createControl(const char* type) override
    {
        // Lets the input choose the case in which no control is created.
        return std::strcmp(type, "NONE") == 0 ? nullptr : new orvan::Control(orvan::Rect{}, nullptr, nullptr);
    }
    // Yields -2 to 9 from the name's length, so both negative indices and indices past the 8
    // parameters set below occur. A name of 13 characters gives 13 % 12 - 2 = -1.
    int32_t parameterIndex(const char* fullName) override { return int32_t(std::strlen(fullName) % 12) - 2; }
};

// Text before the first marker becomes the description. In "A\n--- b\nC" the marker is at 1, the
// name starts at 6 and the next file at 8, giving "A" and b = "C". A repeated name replaces the
// earlier file.
std::map<std::string, std::string> splitFiles(const std::string& input)
{
    std::map<std::string, std::string> files;
    std::string name = orvan::Skin::kDescription;
    size_t at = 0;
    while (true) {
        // The newline is part of the marker, so "--- " at the very start of the input is ordinary
        // description text.
        const size_t marker = input.find("\n--- ", at);
        files[name] = input.substr(at, marker == std::string::npos ? std::string::npos : marker - at);
        if (marker == std::string::npos)
            break;
        const size_t end = input.find('\n', marker + 5);
        name = input.substr(marker + 5, end == std::string::npos ? std::string::npos : end - marker - 5);
        // A marker line that ends the input names a file without content, and no entry is made for
        // it.
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::map<std::string, std::string> files = splitFiles(std::string(reinterpret_cast<const char*>(data), size));
    orvan::Skin skin;
    // The reader refers to files, which is declared before the skin and therefore outlives it.
    skin.setReader([&](const char* name, std::string& out) {
        auto it = files.find(name);
        if (it == files.end())
            return false;
        out = it->second;
        return true;
    });
    AnyControl controls;
    if (!skin.load(true, "in-memory-skin", nullptr, &controls))
        return 0;
    for (const orvan::MouseOverEntry& entry : skin.tables().mouseOvers) {
        char text[64];
        // Each format text comes from the input, so it is tried with all three argument kinds,
        // whether or not it suits them.
        orvan::formatDisplay(text, sizeof text, entry.display.c_str(), orvan::DisplayArgument::integer, 7, 0.5, "x");
        orvan::formatDisplay(text, sizeof text, entry.display.c_str(), orvan::DisplayArgument::real, 7, 0.5, "x");
        orvan::formatDisplay(text, sizeof text, entry.display.c_str(), orvan::DisplayArgument::text, 7, 0.5, "x");
    }
    orvan::Frame frame(orvan::Rect{0, 0, 64, 64}, std::make_unique<orvan::HeadlessWindowPort>(64, 64), nullptr, 1.0f);
    orvan::SkinLayouts layouts(skin);
    layouts.setFrame(&frame, 1.0f);
    layouts.setParameterCount(8);
    // At most three layouts are shown, which bounds the time one input can take.
    for (int i = 0; i < int(skin.tables().layouts.size()) && i < 3; ++i) {
        layouts.switchLayout(i);
        layouts.showGroup("#.*");
        float value = 0.7f;
        if (auto* layout = layouts.layout(); layout && !layout->groups.empty())
            layouts.bindGroup(layout->groups[0]->name.c_str(), &value, orvan::BindType::ranged);
    }
    frame.redrawDirty(nullptr);
    // The layouts are freed while the frame is still attached, and the frame is detached only
    // afterwards.
    layouts.freeSkin();
    layouts.setFrame(nullptr, 1.0f);
    return 0;
}
