// A loading thread switches the delays, the reverb and the voice filter while the audio thread
// plays notes: activation and release happen inside the fade-and-wait lock, never beside a
// block that uses the unit.

#include "engine/preset/PresetBytes.h"
#include "engine/synth/InitialPreset.h"
#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace orvan {
namespace {

using namespace preset;

// A note on and its note off, wrapped in the event list that processEvents takes. The list points
// into this object's own events and storage, so the object must outlive its use, and a copy's list
// would still point at the original.
struct NoteEvents {
    vst::VstMidiEvent events[2]{};
    std::vector<char> storage;
    vst::VstEvents* list;
    NoteEvents(int key)
    {
        for (int i = 0; i < 2; ++i) {
            events[i].type = vst::kVstMidiType;
            events[i].byteSize = sizeof(vst::VstMidiEvent);
            // The note on falls at frame 0 and the note off at frame 32, both inside one block of
            // 128 frames.
            events[i].deltaFrames = 32 * i;
            events[i].midiData[0] = char(i == 0 ? 0x90 : 0x80);
            events[i].midiData[1] = char(key);
            events[i].midiData[2] = char(100);
        }
        // Raw bytes leave room for one event pointer more than the list type itself holds, and
        // fields not set below read as zero.
        storage.assign(sizeof(vst::VstEvents) + sizeof(vst::VstEvent*), 0);
        list = reinterpret_cast<vst::VstEvents*>(storage.data());
        list->numEvents = 2;
        list->events[0] = reinterpret_cast<vst::VstEvent*>(&events[0]);
        list->events[1] = reinterpret_cast<vst::VstEvent*>(&events[1]);
    }
};

// Bit 0 of the variant switches the reverb, bit 1 the master delay and master filter, bit 2 the
// layer delay. An empty result means the chunk could not be written.
std::vector<uint8_t> bankChunk(int variant)
{
    auto r = std::make_unique<PresetRecord>();
    r->clear();
    r->setBankDefaults("test");
    fillInitialPreset(*r);
    r->layer[1] = r->layer[0]; // two used layers keep the layer delays where they are
    r->reverb[kReverbOn] = int8_t(variant & 1);
    r->reverb[kReverbType] = int8_t(variant % 3);
    r->masterDelay[kDelayOn] = int8_t((variant >> 1) & 1);
    r->masterDelay[kDelayMix] = 60;
    r->layer[0].delay[kDelayOn] = int8_t((variant >> 2) & 1);
    r->layer[0].delay[kDelayMix] = 60;
    // The low two bits give filter types 0, 12, 24 and 8, the last being 36 % 28, so neighbouring
    // variants also change the voice filter.
    r->layer[0].filter[kFilterType] = int8_t((variant & 3) * 12 % 28);
    r->masterFilter[kMasterFilterOn] = int8_t((variant >> 1) & 1);
    r->masterFilter[kMasterFilterCutoff] = 80;
    ChunkDirectories directories;
    directories.build(*r);
    PresetChunk chunk;
    void* data = nullptr;
    const int32_t size = chunk.write(*r, directories, false, &data);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied while chunk is still alive, so the result does not depend on who owns
    // data.
    return size > 0 ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
}

TEST(UnitSwitchThreadTest, LoadsThatSwitchUnitsBesideTheAudio)
{
    constexpr int kFrames = 128;
    auto synth = std::make_unique<Synth>(nullptr);
    synth->setSampleRate(44100.0f);
    synth->setBlockSize(kFrames);
    synth->resume();
    std::vector<std::vector<uint8_t>> chunks;
    // Chunks are built before the audio thread starts: a failed ASSERT returns at once, and
    // destroying a std::thread that is still joinable would end the process.
    for (int v = 0; v < 8; ++v) {
        chunks.push_back(bankChunk(v));
        ASSERT_FALSE(chunks.back().empty());
    }

    std::atomic<bool> stop{false};
    std::atomic<int> nonFinite{0};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> left(kFrames), right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        NoteEvents notes[3] = {NoteEvents(48), NoteEvents(55), NoteEvents(64)};
        // At least 100 blocks run even if stop comes early, enough for all three notes, which
        // start at blocks 0, 40 and 80.
        for (int block = 0; !stop.load() || block < 100; ++block) {
            if (block % 40 == 0)
                synth->processEvents(notes[(block / 40) % 3].list);
            synth->processReplacing(nullptr, outputs, kFrames);
            for (int i = 0; i < kFrames; ++i)
                if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
                    nonFinite.fetch_add(1);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 40; ++i) {
        std::vector<uint8_t>& c = chunks[size_t(i) % chunks.size()];
        synth->setChunk(c.data(), int32_t(c.size()), false);
        // Read after the load returns. The first block counted may have begun before that, so
        // waiting for three leaves at least two that ran wholly under the new preset.
        const int seen = blocks.load();
        while (blocks.load() < seen + 3) // a few blocks under each preset
            std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);
}

} // namespace
} // namespace orvan
