/*
 * Connects a layer's arpeggiator clock to the note engine for one control tick. The clock is
 * configured from the record and the modulation values, then ticked with the host's timing; while
 * it ticks, it calls back through a voice adapter that starts, glides and releases the layer's
 * notes. Configuration has to come before the tick, which works with those settings.
 */
#include "engine/synth/ArpStepper.h"

#include "engine/arp/ArpClock.h"
#include "engine/synth/NoteEngine.h"
#include "plugin/model/Voice.h"

#include <algorithm>

namespace orvan {

namespace {

using namespace preset;

// The clock's voice requests for one layer, carried out by the note engine.
class LayerVoices final : public ArpVoices {
public:
    LayerVoices(EngineContext& c, NoteEngine& notes, int32_t layer) : c_(c), notes_(notes), layer_(layer) {}

    bool startVoice(int32_t key, int32_t velocity, int32_t startOffset) override
    {
        // Without a voice the clock is told false, and no start offset is written.
        Voice* v = notes_.startVoice(c_.host.channel(layer_), layer_, key, velocity, 0);
        if (!v)
            return false;
        // Control ticks the voice waits before it is processed: ControlTick::tickVoice counts this
        // down, so 2 skips two ticks and the third plays. Negative offsets become 0.
        v->params->startOffset = std::max(0, startOffset);
        return true;
    }
    void releaseNote(int32_t key) override { notes_.releaseNote(layer_, key, 0); }
    void releaseLayer() override { notes_.releaseLayer(layer_); }
    void glideVoices(int32_t key, int32_t velocity) override { notes_.glideVoices(0, layer_, key, velocity, 0, false); }
    void restartArpLfos() override
    {
        Layer& layer = c_.state.layers[layer_];
        for (int32_t j = 0; j < 2; ++j) {
            // Only LFOs with trigger mode 2 follow the arpeggiator; the others keep running.
            if (c_.record.layer[layer_].lfo[j][kLfoTrigger] != 2)
                continue;
            const int32_t k = 2 * j + 1; // the layer's own instance
            // The LFO and both its fades restart together on voice 0, the voice
            // ControlTick::runArpeggiators advances for these instances.
            layer.lfo[k].noteOn(0);
            layer.rateFade[k].noteOn(0);
            layer.depthFade[k].noteOn(0);
        }
    }

private:
    EngineContext& c_;
    NoteEngine& notes_;
    int32_t layer_;
};

} // namespace

void stepArpeggiator(EngineContext& c, NoteEngine& notes, int32_t l, const int8_t* record)
{
    Layer& layer = c.state.layers[l];
    const PortamentoMode port = EngineContext::portamentoMode(c.portamentoRecord(l));
    const bool legatoPortamento = port == PortamentoMode::kLegato || port == PortamentoMode::kLegatoNoRestart;
    layer.arpClock.configure(record, c.state.mod[dest::kArpGate], legatoPortamento);

    ArpTickInputs inputs;
    inputs.ticksPerSecond = c.host.ticksPerSecond();
    inputs.tempo = c.host.tempo();
    // Only the preset's own shuffle is read, for every layer.
    inputs.shuffle = clamp01(byteUnit(boundByte(c.record.arpeggiator[kArpShuffle])) + c.state.mod[dest::kArpShuffle]);
    inputs.portamento = c.portamentoRecord(l) != nullptr;
    LayerVoices voices(c, notes, l);
    layer.arpClock.tick(layer.arpeggiator, inputs, voices);
}

// The clamp keeps the index inside the layer array whatever display layer is stored.
double arpDisplayPosition(const EngineState& state)
{
    const Layer& layer = state.layers[std::clamp(state.arpDisplayLayer, 0, EngineState::kLayers - 1)];
    return arpPosition(layer.arpeggiator, layer.arpClock);
}

} // namespace orvan
