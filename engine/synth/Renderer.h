#pragma once

#include "engine/synth/EngineContext.h"

#include <cstdint>

namespace orvan {

struct Voice;

// The two audio operations of the engine: render plays the voices into the layer buses,
// runs the layer chains, mixes them into the output pair and runs the master insert slots
// and the global trance gate; postRender runs the rest of the master chain and sets the
// output gain targets.
class Renderer {
public:
    static constexpr int32_t kQualityTable[3] = {0, 3, 4};
    static constexpr float kGainCoefficient = 0.0075f; // per sample at 44.1 kHz
    static constexpr float kSnap = 6.103515625e-05f;   // 2^-14
    static constexpr float kFreeThreshold = 0.000030500823f;

    explicit Renderer(EngineContext& c) : c_(c) {}

    void render(float** pair, int32_t frames);
    void postRender(float** pair, int32_t frames);

private:
    bool renderVoice(Voice& v, float** scratch, int32_t frames); // false: free the voice
    void mixVoice(Voice& v, float** scratch, float** bus, int32_t frames);
    void runLayer(int32_t layer, float** output, int32_t frames);
    void runMasterInserts(float** output, int32_t frames, bool layersActive);
    bool layerGateOn(int32_t layer) const;

    EngineContext& c_;
};

} // namespace orvan
