/*
 * A silent plug-in that gives a host an editor to open, with the skin taken from the environment
 * variable ORVAN_TEST_SKIN. The entry point creates the effect, the effect's constructor creates
 * the editor, and opening the editor shows layout 0 at once.
 */
#include "gui/editorbase/GuiEditor.h"

#include <cstdlib>

namespace {

using namespace orvan;

const char* const kParameters[] = {"Main.A.cutoff", "Main.A.reso", nullptr};

class SkinTestEditor : public GuiEditor {
public:
    SkinTestEditor(vst::AudioEffectX* effect, const char* skin)
        : GuiEditor(effect, nullptr, kParameters, skin, nullptr, 0, nullptr)
    {
        setControlFactory([](const char*) { return new Control(Rect{}, nullptr, nullptr); });
    }
    bool open(void* parent) override
    {
        GuiEditor::open(parent);
        switchLayout(0);
        setOpenFlag(true);
        return true;
    }
};

class SkinTestEffect : public vst::AudioEffectX {
public:
    explicit SkinTestEffect(vst::HostCallback host) : AudioEffectX(host, 1, 2)
    {
        setUniqueID(0x4F734B74); // "OsKt"
        setNumInputs(0);
        setNumOutputs(2);
        const char* skin = std::getenv("ORVAN_TEST_SKIN");
        // The editor registers itself with the effect, which owns it from then on, so no pointer
        // is kept here.
        new SkinTestEditor(this, skin ? skin : "");
    }
    void processReplacing(float**, float** outputs, int32_t frames) override
    {
        for (int32_t i = 0; i < frames; ++i)
            outputs[0][i] = outputs[1][i] = 0.0f;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) orvan::vst::AEffect* VSTPluginMain(orvan::vst::HostCallback host)
{
    if (!host)
        return nullptr;
    // No exception may cross the C interface into the host; a failed construction is reported as
    // null.
    try {
        return (new SkinTestEffect(host))->getAeffect();
    } catch (...) {
        return nullptr;
    }
}
