#pragma once

#include <cstdint>

namespace orvan {

class ChannelState;
class VoicePool;

// What the engine asks of the plug-in around it: the voice pool and channel states, the
// driver's clocks and buffers, the audio lock, the output gains and the host's answers.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    virtual VoicePool& voicePool() = 0;
    virtual ChannelState& channel(int index) = 0;

    virtual float sampleRate() const = 0;
    virtual float ticksPerSecond() const = 0;
    virtual float tempo() const = 0;
    virtual int32_t elapsedSamples() const = 0;
    // Render buffers of the largest block: 0-1 the voice scratch pair, 2-9 the layer buses.
    virtual float* workBuffer(int index) = 0;

    // Fade-and-wait lock; never called on the audio thread.
    virtual void lockAudio() = 0;
    virtual void unlockAudio() = 0;
    // Clears the voice pool, channel states and current output gains; without notesOnly also
    // the module tree, the event queue, the render buffers and the DC blockers.
    virtual void resetEngine(bool notesOnly) = 0;
    virtual void resetVoices() = 0;

    // DC removal of the output pair (outputs 0 and 1).
    virtual void removeDc(float* const* pair, int32_t frames) = 0;
    virtual void setOutputGainTarget(float gain) = 0;
    // MIDI input of channel 0: octave transpose in semitones and the velocity curve.
    virtual void setMidiInput(int32_t transpose, float velocityCurve) = 0;
    // Host parameter value 0..1 (modulation sources 14..21).
    virtual float hostParameter(int32_t index) = 0;
    // Rendering offline with the ultra-quality export setting on.
    virtual bool ultraQualityExport() = 0;
    // Sample sets of the last preset that failed to load; layers stay out of the output.
    virtual int32_t loadErrorCount() const = 0;
    // The finished block for the editor's analysers.
    virtual void feedAnalyser(float* const* pair, int32_t frames) = 0;
};

} // namespace orvan
