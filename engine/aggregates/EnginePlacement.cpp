/*
 * Appends the units' addresses to two parent nodes, so the statement order here is the child order
 * of the tree: a moved line shifts the siblings after it. The first loop fills the voice node, the
 * rest the global node. Nothing is copied, so the aggregates have to stay at their addresses while
 * the tree uses them.
 */
#include "engine/aggregates/EnginePlacement.h"

namespace orvan {

void placeEngineModules(Module& voice, Module& global, OscillatorSlot (&slots)[kEngineSlots],
                        Layer (&layers)[kEngineLayers], MasterSection& master)
{
    for (int i = 0; i < kEngineSlots; ++i) {
        OscillatorSlot& slot = slots[i];
        Layer& layer = layers[i];
        // The casts give the braced list a single element type; without them the loop could not
        // deduce one from the different classes.
        for (Module* m : {static_cast<Module*>(&slot.player[0]), static_cast<Module*>(&slot.player[1]),
                          static_cast<Module*>(&slot.oscillator[0]), static_cast<Module*>(&slot.oscillator[1])})
            voice.appendChild(m);
        for (Module* m : {static_cast<Module*>(&layer.svf), static_cast<Module*>(&layer.flt),
                          static_cast<Module*>(&layer.comb), static_cast<Module*>(&layer.cutoffSmoother),
                          static_cast<Module*>(&layer.amountSmoother), static_cast<Module*>(&layer.filterEnvelope),
                          static_cast<Module*>(&layer.distortion), static_cast<Module*>(&layer.ampEnvelope)})
            voice.appendChild(m);
        // k = 0 gives j = 0 and 1, k = 2 gives 2 and 3, so the LFOs go in ascending order, each
        // followed by its own two fades.
        for (int k : {0, 2})
            for (int j = k; j < k + 2; ++j) {
                voice.appendChild(&layer.lfo[j]);
                voice.appendChild(&layer.depthFade[j]);
                voice.appendChild(&layer.rateFade[j]);
            }
        voice.appendChild(&layer.bandShaper);
        voice.appendChild(&layer.equalizer);
    }

    // A layer adds 2 x 11 insert units and one delay, 23 children, so 92 precede the master's
    // vibrato.
    for (Layer& layer : layers) {
        for (EffectSlot& slot : layer.insert)
            slot.forEachUnit([&](Module& m) { global.appendChild(&m); });
        global.appendChild(&layer.delay);
    }
    global.appendChild(&master.vibrato);
    for (Lfo& lfo : master.globalLfo)
        global.appendChild(&lfo);
    for (EffectSlot& slot : master.insert)
        slot.forEachUnit([&](Module& m) { global.appendChild(&m); });
    for (Module* m : {static_cast<Module*>(&master.filter), static_cast<Module*>(&master.outputEq),
                      static_cast<Module*>(&master.limiter), static_cast<Module*>(&master.delay),
                      static_cast<Module*>(&master.reverb)})
        global.appendChild(m);
}

} // namespace orvan
