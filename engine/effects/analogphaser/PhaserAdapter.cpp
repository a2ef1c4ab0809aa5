/*
 * Forwards numbered parameters and audio blocks to an engine and builds the two together. The
 * methods use engine_ without a check, so an adapter is usable only once createPhaserAdapter has
 * filled it. A parameter number is tested for range and then picks a table function that has this
 * number built in.
 */
#include "engine/effects/analogphaser/PhaserAdapter.h"

#include "engine/effects/UnitAllocation.h"

#include <array>
#include <utility>

namespace orvan {

namespace {

using Setter = void (*)(PhaserEngine&, float);
using Getter = float (*)(const PhaserEngine&);

template <int32_t Index>
void setEngine(PhaserEngine& e, float v) { e.setParameter(Index, v); }

template <int32_t Index>
float getEngine(const PhaserEngine& e) { return e.getParameter(Index); }

template <int32_t... Index>
constexpr auto setterTable(std::integer_sequence<int32_t, Index...>)
{
    return std::array<Setter, sizeof...(Index)>{&setEngine<Index>...};
}

template <int32_t... Index>
constexpr auto getterTable(std::integer_sequence<int32_t, Index...>)
{
    return std::array<Getter, sizeof...(Index)>{&getEngine<Index>...};
}

// The integer sequence fixes both size and order, so entry i serves parameter i and the tables
// grow with the enum.
constexpr auto kSetters = setterTable(std::make_integer_sequence<int32_t, PhaserEngine::kParameterCount>{});
constexpr auto kGetters = getterTable(std::make_integer_sequence<int32_t, PhaserEngine::kParameterCount>{});

} // namespace

std::unique_ptr<PhaserProcessor> createPhaserAdapter(float sampleRate, int32_t)
{
    // The adapter is allocated first, the engine second. With failingUnitAllocations at 2 the
    // adapter is built, the engine fails and the adapter is freed on return.
    std::unique_ptr<PhaserAdapter> adapter(newUnitPart<PhaserAdapter>());
    if (!adapter || !createPhaserEngine(adapter->engine_, sampleRate))
        return nullptr;
    return adapter;
}

// Gains and sweep start at their targets instead of gliding there.
void PhaserAdapter::resume() { engine_->snapSmoothers(); }
void PhaserAdapter::suspend() {}
void PhaserAdapter::reset() { engine_->reset(); }
void PhaserAdapter::setSampleRate(float rate) { engine_->setSampleRate(rate); }
float PhaserAdapter::getSampleRate() const { return engine_->getSampleRate(); }

void PhaserAdapter::process(float** inputs, float** outputs, int32_t frames)
{
    engine_->process(inputs, outputs, frames);
}

void PhaserAdapter::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    engine_->process(inputs, outputs, frames);
}

void PhaserAdapter::setParameter(int32_t index, float value)
{
    if (index >= 0 && index < PhaserEngine::kParameterCount)
        kSetters[static_cast<size_t>(index)](*engine_, value);
}

float PhaserAdapter::getParameter(int32_t index) const
{
    return index >= 0 && index < PhaserEngine::kParameterCount ? kGetters[static_cast<size_t>(index)](*engine_) : 0.0f;
}

} // namespace orvan
