/*
 * Stands in for a full engine in tests: the overridden hooks append what they are given to public
 * lists, which a test reads after calling start() and then replacing() or accumulating(). Each
 * Call is stamped from one running sample count that only render() advances, so entries in
 * different lists can be lined up by position.
 */
#pragma once

#include "tools/testhost/InProcessHost.h"

#include "platform/FloatingPointGuard.h"
#include "plugin/SynthBase.h"

#include <vector>

namespace orvan::test {

// A synth base whose engine records what the driver asks of it and renders a constant.
class Probe : public SynthBase {
public:
    struct Call {
        int64_t position; // absolute sample position at the call
        // Meaning depends on the list: frames in renders, the argument in ticks, channel, note and
        // velocity in notes and noteOffs, channel and number in controllers, channel alone in
        // lamps. Unused fields are 0.
        int32_t a, b, c;
    };

    explicit Probe(vst::HostCallback host = &TestHost::callback) : SynthBase(host, productDescription) {}

    void render(float** pair, int32_t frames) override
    {
        for (int32_t i = 0; i < frames; ++i) {
            pair[0][i] = level;
            pair[1][i] = level;
        }
        renders.push_back({position_, frames, 0, 0});
        mxcsrInside = readMxcsr();
        x87Inside = readX87ControlWord();
        // Advanced after the record is pushed, so a render is stamped with its first sample:
        // renders of 44 and 20 frames get 0 and 44, and a note on after them gets 64.
        position_ += frames;
    }
    void controlTick(int32_t toNext) override { ticks.push_back({position_, toNext, 0, 0}); }
    void noteOn(int32_t channel, int32_t note, int32_t velocity, int32_t detune) override
    {
        notes.push_back({position_, channel, note, velocity});
        lastDetune = detune;
    }
    void noteOff(int32_t channel, int32_t note, int32_t velocity) override
    {
        noteOffs.push_back({position_, channel, note, velocity});
    }
    void pitchBend(int32_t channel, float value) override
    {
        SynthBase::pitchBend(channel, value);
        bends.push_back(value);
    }
    void controller(int32_t channel, int32_t number, float value) override
    {
        controllers.push_back({position_, channel, number, 0});
        SynthBase::controller(channel, number, value);
    }
    void channelActivity(int32_t channel, float value) override
    {
        lamps.push_back({position_, channel, 0, 0});
        // Pushed together with lamps, so the same index in both lists belongs to one call.
        lampLevels.push_back(value);
    }
    void postRender(float** buffers, int32_t frames) override
    {
        if (dcOnPostRender)
            for (int i = 0; i < 2; ++i)
                removeDc(buffers[i], frames, i);
    }

    // Prepares the instance as a host does: rate, block size, resume.
    void start(float rate, int32_t block)
    {
        setSampleRate(rate);
        setBlockSize(block);
        resume();
    }
    void setMute(bool on) { mute_.store(on); }
    void replacing(StereoBlock& block, int32_t frames) { processReplacing(nullptr, block.outputs(), frames); }
    void accumulating(StereoBlock& block, int32_t frames) { process(nullptr, block.outputs(), frames); }

    float level = 1.0f;
    bool dcOnPostRender = false;
    std::vector<Call> renders, ticks, notes, noteOffs, controllers, lamps;
    std::vector<float> bends, lampLevels;
    int32_t lastDetune = 0;
    uint32_t mxcsrInside = 0;
    uint16_t x87Inside = 0;

private:
    int64_t position_ = 0;
};

} // namespace orvan::test
