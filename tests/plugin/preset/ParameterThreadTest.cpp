// Parameters and chunks from other threads while audio runs: host changes and controller
// changes meet on the same bound bytes, and chunks are written and read beside the audio.
// (A host that changes parameters while another of its threads sets a chunk is not covered:
// the chunk rewrites the record with plain stores.)

#include "engine/preset/PresetBytes.h"
#include "plugin/ParameterTable.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace orvan {
namespace {

struct ControllerEvents {
    vst::VstMidiEvent event{};
    std::vector<char> storage;
    vst::VstEvents* list;
    ControllerEvents(int number, int value, int status = 0xB0)
    {
        event.type = vst::kVstMidiType;
        event.byteSize = sizeof(event);
        event.midiData[0] = char(status);
        event.midiData[1] = char(number);
        event.midiData[2] = char(value);
        storage.assign(sizeof(vst::VstEvents), 0);
        list = reinterpret_cast<vst::VstEvents*>(storage.data());
        list->numEvents = 1;
        list->events[0] = reinterpret_cast<vst::VstEvent*>(&event);
    }
};

TEST(ParameterThreadTest, HostControllerAndChunkThreadsBesideTheAudio)
{
    auto synth = std::make_unique<Synth>(nullptr);
    synth->setSampleRate(44100.0f);
    synth->setBlockSize(64);
    synth->resume();
    std::atomic<bool> stop{false};
    std::atomic<bool> sendControllers{true};
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};

    std::thread audio([&] {
        ControllerEvents up(74, 127), down(74, 0);
        for (int block = 0; !stop.load() || block < 200; ++block) {
            if (sendControllers.load())
                synth->processEvents((block & 1) ? up.list : down.list);
            synth->processReplacing(nullptr, outputs, 64);
        }
    });
    std::thread host([&] {
        char text[64];
        for (int i = 0; i < 3000; ++i) {
            const int32_t index = i % 36;
            synth->setParameter(index, float(i % 11) / 10.0f);
            const float v = synth->getParameter(1);
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
            synth->getParameterDisplay(1, text);
        }
    });
    host.join();
    // Chunks beside blocks without new events: resetting the notes clears the event queue,
    // which processEvents fills without a lock.
    sendControllers.store(false);
    std::thread chunks([&] {
        for (int i = 0; i < 20; ++i) {
            void* data = nullptr;
            const int32_t n = synth->getChunk(&data, (i & 1) != 0);
            ASSERT_GT(n, 0);
            std::vector<uint8_t> copy(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
            synth->setChunk(copy.data(), n, (i & 1) != 0);
        }
    });
    chunks.join();
    stop.store(true);
    audio.join();
    const int8_t cutoff = synth->presetRecord().masterFilter[2];
    EXPECT_TRUE(cutoff >= 0) << int(cutoff);
}

// Every bound parameter swept from a host thread while the master filter, delay, reverb and both
// modifiers run on a sounding block and notes keep starting: the audio thread reads each swept
// byte every block, control tick or note.
TEST(ParameterThreadTest, HostSweepsBoundParametersBesideASoundingMasterChain)
{
    using namespace preset;
    auto synth = std::make_unique<Synth>(nullptr);
    synth->setSampleRate(44100.0f);
    synth->setBlockSize(64);
    PresetRecord& record = synth->presetRecord();
    record.masterFilter[kMasterFilterOn] = 1;
    record.masterDelay[kDelayOn] = 1;
    record.reverb[kReverbOn] = 1;
    record.filterModifier[kFilterModOn] = 1;
    record.ampModifier[kAmpModOn] = 1;
    void* data = nullptr;
    const int32_t size = synth->getChunk(&data, true);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    synth->setChunk(chunk.data(), size, true);
    synth->resume();

    std::atomic<bool> stop{false};
    std::atomic<bool> sounded{false};
    std::atomic<int> rendered{0};
    float peak = 0.0f;
    std::thread audio([&] {
        std::vector<float> left(64), right(64);
        float* outputs[2] = {left.data(), right.data()};
        ControllerEvents on(69, 100, 0x90), off(69, 0, 0x80);
        for (int block = 0; !stop.load() || block < 200; ++block) {
            if (block % 16 == 0)
                synth->processEvents(on.list);
            else if (block % 16 == 12)
                synth->processEvents(off.list);
            synth->processReplacing(nullptr, outputs, 64);
            for (float x : left)
                peak = std::max(peak, std::fabs(x));
            if (peak > 0.0f)
                sounded.store(true);
            rendered.fetch_add(1);
        }
    });
    std::thread host([&] {
        // The sweeps pass through settings that silence the left output (no volume, a pan
        // to the right), where a slow audio thread may spend all its blocks: the chain must
        // sound before they begin.
        while (!sounded.load() && rendered.load() < 1000)
            std::this_thread::yield();
        for (int i = 0; i < 4000; ++i)
            synth->setParameter(i % kBoundParameterCount, float((i / kBoundParameterCount) % 11) / 10.0f);
    });
    host.join();
    stop.store(true);
    audio.join();
    EXPECT_GT(peak, 0.0f) << "the chain ran on sound";
}

} // namespace
} // namespace orvan
