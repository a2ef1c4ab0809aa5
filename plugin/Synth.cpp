/*
 * Builds and takes down one plug-in instance, and passes parameter changes and MIDI activity on to
 * its editor. The constructor hangs the engine's modules under the base class's root, applies
 * settings, then loads content and the initial preset. Constructor and destructor hold the shared
 * mutex throughout, since the first instance builds the skin and expansion lists that later ones
 * use and the last one releases the content library.
 */
#include "plugin/Synth.h"

#include "plugin/ProductEditor.h"
#include "plugin/model/Module.h"
#include "plugin/model/SkinName.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvan {

namespace {

Module* newNode(const char* name)
{
    auto* node = new Module();
    node->setName(name);
    return node;
}

} // namespace

Synth::Synth(vst::HostCallback host) : SynthBase(host, productDescription)
{
    SharedState& shared = sharedState();
    const std::lock_guard<std::recursive_mutex> lock(shared.mutex);

    voice_ = newNode("voice");
    global_ = newNode("global");
    effects_ = newNode("effects");
    root().adoptChild(voice_);
    root().adoptChild(global_);
    global_->adoptChild(effects_);

    // The base constructor ran with an empty tree; configureModules must follow placeModules so
    // that its settings are given to a filled one.
    engine_.placeModules(*voice_, *global_);
    configureModules();
    voice_->setVoiceCount(description().voiceCapacity);
    global_->setVoiceCount(1);

    record_.clear();
    record_.setBankDefaults(kDefaultSkinName);
    readBoolSetting("exportUltraQuality", exportUltraQuality_, false);
    initialize();
    bindParameters();
    suspend();

    readTextSetting("ContentPath", shared.contentPath, SharedState::kPathCapacity, "");
    loadContentLibrary();
    readTextSetting("Skin", record_.bank.skinName, sizeof record_.bank.skinName, kDefaultSkinName);
    // The count still leaves out this instance, so zero means it is the first.
    if (shared.instanceCount == 0) {
        rebuildSkinList();
        rebuildExpansionList();
    }
    buildChunkDirectories();
    loadInitialPreset();
    chooseSkin();

    ++shared.instanceCount;
}

Synth::~Synth()
{
    SharedState& shared = sharedState();
    const std::lock_guard<std::recursive_mutex> lock(shared.mutex);
    --shared.instanceCount;
    for (int32_t slot = 0; slot < kOscillatorSlots; ++slot)
        unloadSampleSet(slot);
    if (shared.instanceCount == 0) {
        shared.contentListsBuilt = false;
        shared.contentPath[0] = 0;
        releaseContentLibrary();
    }
    chunk_.release();
    // The base destructor releases the root only after engine_ is gone, so the tree must let go of
    // the engine's modules here.
    root().children().clear();
    voice_ = global_ = effects_ = nullptr;
}

// The host deletes the editor with the instance through its editor side.
void Synth::attachEditor(ProductEditor* editor)
{
    productEditor_ = editor;
    setEditor(editor ? editor->hostEditor() : nullptr);
}

// Answers null once the base has no editor, even while productEditor_ still holds a pointer.
ProductEditor* Synth::editor() const { return getEditor() ? productEditor_ : nullptr; }

// The skin name's base is looked up among the installed skins; a name that names none
// falls back to the default skin. The path keeps the whole name, extension included.
void Synth::chooseSkin()
{
    char* skinName = record_.bank.skinName;
    char base[sizeof record_.bank.skinName];
    skinBaseName(skinName, base, sizeof base);
    // skinName points into the record, so the fallback changes the bank's skin as well as the path
    // built below.
    if (!findSkin(base))
        std::snprintf(skinName, sizeof record_.bank.skinName, "%s", kDefaultSkinName);
    // A path that does not fit is left empty rather than cut to another file's name.
    if (std::snprintf(skinPath_, sizeof skinPath_, "%s%s", skinsFolder_, skinName) >= static_cast<int>(sizeof skinPath_))
        skinPath_[0] = 0;
}

void Synth::resume()
{
    // Notes are cleared before the base marks the instance running.
    resetNotes(false);
    SynthBase::resume();
}

void Synth::setParameter(int32_t index, float value)
{
    SynthBase::setParameter(index, value);
    if (ProductEditor* e = editor())
        e->setParameter(index, value);
}

void Synth::channelActivity(int32_t channel, float level)
{
    if (ProductEditor* e = editor())
        e->setMidiActivity(channel, level);
}

void Synth::refreshEditor()
{
    if (ProductEditor* e = editor())
        e->bindSkinElements(false);
}

} // namespace orvan
