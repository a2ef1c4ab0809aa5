/*
 * Turns control ticks into voice starts and releases for one layer's arpeggiator. configure sets
 * the lengths, restart arms the step phase at 1, and tick advances both phases: the gate phase
 * ends the sounding note, the step phase asks the Arpeggiator for the next key. Increments are
 * recomputed from the tempo on each tick, so a tempo change acts in mid-step.
 */
#include "engine/arp/ArpClock.h"

#include "engine/arp/Arpeggiator.h"
#include "engine/core/SharedRandom.h"
#include "engine/core/TempoTables.h"
#include "engine/modulation/HostTempo.h"
#include "engine/preset/PresetBytes.h"
#include "engine/preset/PresetScaling.h"
#include "engine/synth/BoundBytes.h"
#include "plugin/model/ChannelState.h"

#include <algorithm>
#include <cmath>

namespace orvan {

// Assigning a fresh clock resets new fields too without listing them. The step and gate lengths
// become 0, so tick does nothing until configure runs again.
void ArpClock::clear()
{
    // Whether the clock runs follows the record in use, not the notes.
    const bool running = running_;
    *this = ArpClock(state_);
    running_ = running;
}

void ArpClock::restart(int32_t velocity, const int8_t* record)
{
    stepPhase_ = 1.0;
    gatePhase_ = directionPhase_ = 0.0;
    currentNote_ = -1;
    velocity_ = velocity;
    firstStep_ = chordJoin_ = true;
    ticksSinceChordStep_ = strumCount_ = swingCounter_ = 0;
    record_ = record;
}

void ArpClock::configure(const int8_t* record, float gateMod, bool legatoPortamento)
{
    using namespace preset;
    chord_ = boundByte(record[kArpMode]) == kArpChord;
    legato_ = legatoPortamento && !chord_;
    stepValue_ = TempoTables::syncRate(boundByte(record[kArpStepLength]));
    strum_ = std::max<int32_t>(0, boundByte(record[kArpStrum]));
    const float x = byteUnit(boundByte(record[kArpGate])) + gateMod;
    // Needs stepValue_ from above. A sum of 0 or less still gives 1% of the step, keeping the gate
    // positive for tick's guard; 0.75 + 0.5 is held at one full step.
    gateValue_ = x <= 0.0f ? stepValue_ * 0.01 : (x > 1.0f ? stepValue_ : x * stepValue_);
}

void ArpClock::releaseSounding(ArpVoices& voices)
{
    if (currentNote_ < 0)
        return;
    // currentNote_ remembers a single key, so a chord has to be released through the whole layer.
    if (chord_)
        voices.releaseLayer();
    else
        voices.releaseNote(currentNote_);
    currentNote_ = -1;
}

int32_t ArpClock::swingDelay(const ArpTickInputs& inputs, double stepIncrement)
{
    const float t = inputs.shuffle;
    const int u = record_ ? TempoTables::swingDivisor(boundByte(record_[preset::kArpStepLength])) : 0;
    if (t < 0.001f || u == 0)
        return 0;
    const int32_t counter = swingCounter_++;
    // Divisor 4 delays counts 2, 6, 10, and divisor 2 the odd ones. With divisor 2, shuffle 1 and
    // 125 ticks per step the delay is 62 ticks, half a step.
    if (counter % u != u / 2)
        return 0;
    return static_cast<int32_t>(t * (u / 2) * (0.5 / stepIncrement));
}

void ArpClock::tick(Arpeggiator& arp, const ArpTickInputs& inputs, ArpVoices& voices)
{
    const double tps = inputs.ticksPerSecond;
    // The negated comparisons also turn away NaN.
    if (!(tps > 0.0) || !(stepValue_ > 0.0) || !(gateValue_ > 0.0) || !(gateFraction_ > 0.0))
        return;
    const double tempo = usableTempo(inputs.tempo);
    // A step value of 15 at 1000 ticks per second and tempo 120 lasts 125 ticks, an increment of
    // 0.008.
    const double stepIncrement = 1.0 / (tps * stepValue_ / tempo);
    const double gateIncrement = 1.0 / (gateValue_ * gateFraction_ * tps / tempo);

    if (chord_) {
        // The strum direction alternates every eighth note, whatever the step length.
        directionPhase_ += tempo / (30.0 * tps);
        if (directionPhase_ >= 1.0) {
            strumDirection_ ^= 1;
            directionPhase_ -= std::floor(directionPhase_);
        }
        ++ticksSinceChordStep_;
    }

    gatePhase_ += gateIncrement;
    stepPhase_ += stepIncrement;

    const bool held = state_ && state_->heldCount > 0;
    // In legato, a gate that ends just before the next step leaves the note sounding, so that step
    // can glide from it. Lifting the last key releases it regardless.
    if (currentNote_ >= 0 && (gatePhase_ >= 1.0 || !held) &&
        (!legato_ || stepPhase_ + stepIncrement * gateFraction_ < 1.0 || !held))
        releaseSounding(voices);

    if (stepPhase_ < 1.0)
        return;
    // Keeping the fraction stops rounding to whole ticks from adding up as drift.
    stepPhase_ -= std::floor(stepPhase_);
    if (!held)
        return;
    // Called before the key is known, so steps without a note also advance the swing count.
    const int32_t delay = swingDelay(inputs, stepIncrement);

    const int32_t key = arp.nextStep();
    if (key < 0) {
        if (gatePhase_ >= 1.0)
            releaseSounding(voices);
        return;
    }
    // The gate runs from the step, so a swung note is shorter by its delay.
    gatePhase_ = stepPhase_;
    const int32_t previous = currentNote_;
    currentNote_ = key;
    // Step velocity 127 leaves the played velocity as it is; 63 halves it: 64 x 100 >> 7 = 50.
    const int32_t velocity = std::clamp((arp.stepVelocity() + 1) * velocity_ >> 7, 0, 127);

    // restart sets the current note to -1, so a first step cannot leave here and miss the LFO
    // restart below.
    if (!chord_ && previous >= 0 && inputs.portamento) {
        voices.glideVoices(key, velocity);
        gateFraction_ = arp.gateFraction();
        return;
    }
    if (chord_) {
        const int32_t n = std::min(state_->heldCount, arp.playCount());
        const bool up = strumDirection_ == 0;
        int32_t index = up ? 0 : n - 1;
        int32_t strumSum = 0;
        for (int32_t i = 0; i < n; ++i, index += up ? 1 : -1) {
            const int32_t k = std::clamp(arp.playListEntry(index) + arp.lastTranspose(), 0, 127);
            voices.startVoice(k, velocity, delay + strumSum);
            // A 15-bit random value adds less than a quarter of the strum: 40 ticks become 40 to
            // 49. The sum grows from key to key, which keeps their order.
            strumSum += strum_ + (strum_ * SharedRandom::next15() >> 17);
        }
    } else {
        voices.startVoice(key, velocity, delay);
    }
    gateFraction_ = arp.gateFraction();
    if (firstStep_) {
        firstStep_ = false;
        voices.restartArpLfos();
    } else {
        // From the second started step on, a new key no longer joins the chord.
        chordJoin_ = false;
    }
}

double arpPosition(const Arpeggiator& arp, const ArpClock& clock)
{
    // Step 3 at phase 0.25 reads 3.25.
    return arp.playCount() != 0 ? arp.lastStep() + clock.stepPhase() : -1.0;
}

} // namespace orvan
