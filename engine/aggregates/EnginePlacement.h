#pragma once

#include "engine/aggregates/Layer.h"
#include "engine/aggregates/MasterSection.h"
#include "engine/aggregates/OscillatorSlot.h"

namespace orvan {

constexpr int kEngineSlots = 4;
constexpr int kEngineLayers = 4;

// Hangs the engine's units into the module tree, called once by the instance's constructor:
// under "voice", per index i the slot's players and oscillators, then layer i's voice units;
// under "global", every layer's insert units and delay, then the master section's units.
// The units stay members of their aggregates: the tree takes a reference and never frees them.
void placeEngineModules(Module& voice, Module& global, OscillatorSlot (&slots)[kEngineSlots],
                        Layer (&layers)[kEngineLayers], MasterSection& master);

} // namespace orvan
