/*
 * Builds a complete synth engine from the initial preset and lets a test play it without a
 * plug-in. A test edits bytes in record(), calls apply() where a change has to go through the
 * preset application, starts notes and advances time with run(), then reads the state, the voices
 * or the collected samples. The host owns the voice pool and channel states that the engine plays
 * on, so tests can also set controllers there directly.
 */
#pragma once

// One engine on its own: a plug-in stand-in with a real voice pool and channel states, the
// units hung into a module tree at 44.1 kHz, and a driver that ticks and renders as the
// plug-in's process loop does.

#include "engine/core/SharedRandom.h"
#include "engine/synth/EngineHost.h"
#include "engine/synth/InitialPreset.h"
#include "engine/synth/SynthEngine.h"
#include "plugin/model/ChannelState.h"
#include "plugin/model/Module.h"
#include "plugin/model/PresetRecord.h"
#include "plugin/model/Voice.h"
#include "plugin/model/VoicePool.h"

#include <memory>
#include <vector>

namespace orvan::synthtest {

// Answers the engine with simple values and records what it is told, such as gain targets and lock
// calls, in public members the tests read. The lock methods only count: nothing is locked, so the
// fixture suits one thread.
class FakeHost : public EngineHost {
public:
    static constexpr int32_t kStride = 1024;

    FakeHost() : buffers_(16 * kStride, 0.0f) { pool_.resize(160); }

    VoicePool& voicePool() override { return pool_; }
    // The mask keeps the index within the 16 states: 17 reaches channel 1.
    ChannelState& channel(int index) override { return channels_[index & 15]; }
    float sampleRate() const override { return 44100.0f; }
    float ticksPerSecond() const override { return 44100.0f / 44.1f; }
    float tempo() const override { return tempo_; }
    int32_t elapsedSamples() const override { return 0; }
    // Picks one of 16 consecutive areas of kStride samples, so index must lie between 0 and 15.
    float* workBuffer(int index) override { return buffers_.data() + index * kStride; }
    void lockAudio() override { ++locks; }
    void unlockAudio() override { ++unlocks; }
    void resetEngine(bool) override
    {
        pool_.reset();
        for (ChannelState& c : channels_)
            c.reset();
    }
    void resetVoices() override { pool_.reset(); }
    void removeDc(float* const*, int32_t) override {}
    void setOutputGainTarget(float gain) override { outputGain = gain; }
    void setMidiInput(int32_t transpose, float curve) override
    {
        midiTranspose = transpose;
        velocityCurve = curve;
    }
    float hostParameter(int32_t index) override { return index >= 0 && index < 36 ? parameters[index] : 0.0f; }
    bool ultraQualityExport() override { return false; }
    int32_t loadErrorCount() const override { return 0; }
    void feedAnalyser(float* const*, int32_t) override {}

    float tempo_ = 120.0f;
    int32_t locks = 0, unlocks = 0;
    float outputGain = 0.0f;
    int32_t midiTranspose = 0;
    float velocityCurve = 0.0f;
    float parameters[36] = {};

private:
    VoicePool pool_;
    ChannelState channels_[16];
    std::vector<float> buffers_;
};

class Engine {
public:
    // Whole samples per tick: the host reports 44100 / 44.1 = 1000 ticks a second, which is 44.1
    // samples each, rounded down here.
    static constexpr int32_t kTick = 44;

    Engine() : record_(std::make_unique<PresetRecord>())
    {
        record_->clear();
        record_->setBankDefaults("test");
        fillInitialPreset(*record_);
        engine_ = std::make_unique<SynthEngine>(host, *record_);
        root_ = std::make_unique<Module>();
        auto* voice = new Module();
        auto* global = new Module();
        root_->adoptChild(voice);
        root_->adoptChild(global);
        engine_->placeModules(*voice, *global);
        root_->setControlRate(host.ticksPerSecond());
        root_->setSampleRate(host.sampleRate());
        root_->setBlockSize(FakeHost::kStride);
        scratch_.assign(16 * FakeHost::kStride, 0.0f);
        root_->setScratchBuffers(scratch_.data(), FakeHost::kStride);
        voice->setVoiceCount(160);
        global->setVoiceCount(1);
        // Sources as the sample-set loader leaves them for waveform references.
        selectWaveform(0, "BASIC_SAW");
        engine_->presets().initialize();
        // Set last, so that whatever the set-up drew, each test starts from the same generator
        // state.
        SharedRandom::setState(0x5EED);
    }
    // root_ goes while the engine whose units hang in it still exists. The other members follow in
    // reverse order of declaration, engine_ before the record and the host it was built on.
    ~Engine() { root_.reset(); }

    void selectWaveform(int slot, const char* name)
    {
        OscillatorSlot& s = state().slots[slot];
        std::snprintf(s.sampleSetName, sizeof s.sampleSetName, "OSC/%s", name);
        for (VaOscillator& o : s.oscillator)
            o.selectWaveformByName(name);
        s.oscillatorFlag = true;
    }

    PresetRecord& record() { return *record_; }
    EngineState& state() { return engine_->state(); }
    SynthEngine& engine() { return *engine_; }
    VoicePool& pool() { return host.voicePool(); }
    // i counts through the active voices, not through voice slots, and must be below the pool's
    // activeCount().
    Voice& voice(int32_t i) { return *pool().active(i); }

    void apply() { engine_->presets().applyPreset(); }
    void noteOn(int key, int velocity = 100) { engine_->notes().noteOn(0, key, velocity, 0); }
    void noteOff(int key) { engine_->notes().noteOff(0, key, 0); }

    // ticks control ticks, each followed by its samples; the output is appended.
    void run(int32_t ticks)
    {
        for (int32_t t = 0; t < ticks; ++t) {
            // The tick comes first, so the 44 samples that follow are rendered with the values it
            // has just set.
            engine_->controlTick().tick(kTick);
            float block[2][kTick] = {};
            float* pair[2] = {block[0], block[1]};
            engine_->renderer().render(pair, kTick);
            left.insert(left.end(), block[0], block[0] + kTick);
            right.insert(right.end(), block[1], block[1] + kTick);
        }
    }

    FakeHost host;
    std::vector<float> left, right;

private:
    std::unique_ptr<PresetRecord> record_;
    std::unique_ptr<SynthEngine> engine_;
    std::vector<float> scratch_;
    std::unique_ptr<Module> root_;
};

} // namespace orvan::synthtest
