#include "editor/SynthEditor.h"
#include "tests/producteditor/EditorSession.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace orvan {
namespace {

// The editor swaps the two master insert slots over and over while the synth renders them on
// an audio thread: the slots change places only behind the audio lock, so the race detector
// stays quiet and the audio thread keeps rendering.
TEST(SwapBesideAudio, InsertSlotsChangePlacesBehindTheAudioLock)
{
    test::EditorSession session("swap-threads");
    Synth* synth = session.synth;
    SynthEditor* editor = session.editor;
    ASSERT_TRUE(editor->open(nullptr));
    InsertSlotSection* slots = synth->presetRecord().masterInsert;
    slots[0].header[0] = 1;
    slots[0].header[1] = 0; // chorus
    slots[1].header[0] = 1;
    slots[1].header[1] = 10; // compressor
    std::strcpy(slots[0].name, "First");
    std::strcpy(slots[1].name, "Second");
    synth->applyPreset();
    const InsertSlotSection first = slots[0];

    std::atomic<bool> stop{false};
    std::atomic<int> rendered{0};
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    std::thread audio([&] {
        while (!stop.load()) {
            synth->processReplacing(nullptr, outputs, 256);
            rendered.fetch_add(1);
        }
    });
    int swaps = 0;
    for (; swaps < 40 || rendered.load() < 100; ++swaps) {
        editor->swapInsertSlots();
        editor->updateControls(false);
        editor->idle();
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(std::memcmp(&slots[swaps % 2], &first, sizeof first), 0);
    EXPECT_GT(rendered.load(), 0);
}

} // namespace
} // namespace orvan
