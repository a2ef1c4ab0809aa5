/*
 * Queues the host's MIDI messages and plays them at their place in the block. processEvents
 * settles channel, transposed note and curved velocity on arrival, so a later change of those
 * settings leaves queued notes alone. dispatchEvents then takes records from the front while their
 * offset is below the caller's limit and calls a virtual handler for each. The default handlers
 * mostly store values in the channel's state; a controller can also reset the engine or set a
 * mapped parameter.
 */
#include "plugin/SynthBase.h"

#include <atomic>

#include <algorithm>
#include <cmath>

namespace orvan {

namespace {

// The per-channel velocity curve: 0 leaves x unchanged, positive values lift soft
// velocities, negative values lower them. Curves beyond the useful range are held to 0..1.
float curvedVelocity(float x, float curve)
{
    // With curve 0 the factor is 1 - 1/0.5 = -1, the divisor becomes x - (x - 1) = 1 and y is x.
    // At x = 0.5, curve 1 gives about 0.99 and curve -1 about 0.01.
    const float y = x / (x + (1.0f - 1.0f / (curve * 0.49f + 0.5f)) * (x - 1.0f));
    return y >= 0.0f ? std::min(y, 1.0f) : 0.0f; // also maps NaN to 0
}

// A bend above the centre scales by 16385 / 2^28, so that 16383 lands just under 1: the
// quotient is taken toward zero, as the block's truncating conversions would.
float bendValue(int v)
{
    if (v <= 8192)
        return v / 16384.0f;
    // 16383 * 16385 is 2^28 - 1: the double holds the quotient exactly, a float rounds it up to
    // 1.0, and the step towards zero brings it back below 1.
    const double exact = v * 16385.0 / 268435456.0;
    const float rounded = static_cast<float>(exact);
    return rounded > exact ? std::nextafter(rounded, 0.0f) : rounded;
}

} // namespace

int32_t SynthBase::processEvents(vst::VstEvents* list)
{
    if (!list)
        return 1;
    // A pending clear has to come before the first push, or it would later wipe this list's events
    // too.
    takeClearEventsRequest();
    for (int32_t n = 0; n < list->numEvents; ++n) {
        const vst::VstEvent* event = list->events[n];
        if (!event || event->type != vst::kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
        const int status = static_cast<uint8_t>(midi->midiData[0]);
        if (status < 0x80 || status > 0xEF)
            continue;
        // Data bytes are 7-bit; a set top bit would index past the note map.
        const int d1 = midi->midiData[1] & 0x7F;
        const int d2 = midi->midiData[2] & 0x7F;
        const int channel = channelMap_[status & 15] & 15;
        QueuedEvent& e = pushEvent(channel, midi->deltaFrames);
        switch (status & 0xF0) {
        case 0xA0:
            e.kind = kEventPolyPressure;
            e.note = d1;
            e.intValue = d2;
            e.floatValue = d2 / 127.0f;
            break;
        case 0xB0:
            e.kind = d1;
            e.intValue = d2;
            e.floatValue = d2 / 127.0f;
            break;
        case 0xC0:
            e.kind = kEventProgramChange;
            e.intValue = d1;
            break;
        case 0xD0:
            e.kind = kEventChannelPressure;
            e.intValue = d1;
            e.floatValue = d1 / 127.0f;
            break;
        case 0xE0: {
            const int v = d1 + d2 * 128;
            e.kind = kEventPitchBend;
            e.intValue = v;
            e.floatValue = bendValue(v);
            break;
        }
        default: { // 0x80 and 0x90
            const float curve = std::atomic_ref<float>(velocityCurve_[channel]).load(std::memory_order_relaxed);
            float x = curvedVelocity(d2 / 127.0f, curve);
            // By MIDI convention a note-on with velocity 0 is a note-off.
            if ((status & 0xF0) == 0x90 && d2 > 0) {
                e.kind = kEventNoteOn;
                e.detune = midi->detune;
                const int transpose = std::atomic_ref<int8_t>(transpose_[channel]).load(std::memory_order_relaxed);
                e.note = std::clamp(d1 + transpose, 0, 127);
                // Remembers which note this key started, so its note-off releases the same one
                // even if the transposition changes while the key is held.
                noteMap_[channel][d1] = static_cast<int8_t>(e.note);
                // A steep curve can pull a struck key close to 0; the floor keeps intValue at 1 or
                // more, since 1/127 * 127.99 is about 1.008.
                x = std::max(x, 1.0f / 127.0f);
            } else {
                e.kind = kEventNoteOff;
                e.note = noteMap_[channel][d1];
            }
            e.floatValue = x;
            // With curve 0 this gives back the played velocity: 64/127 * 127.99 is about 64.5, cut
            // to 64, and full scale gives 127.
            e.intValue = static_cast<int32_t>(x * 127.99f);
            break;
        }
        }
        commitEvent();
    }
    return 1;
}

void SynthBase::dispatchEvents(int32_t activityValue, int32_t limit)
{
    while (QueuedEvent* e = peekEvent()) {
        // This record stays queued, and so does everything behind it.
        if (e->offset >= limit)
            break;
        const int32_t channel = e->channel & 15;
        activityCountdown_[channel] = activityValue;
        switch (e->kind) {
        case kEventPolyPressure:
            polyPressure(channel, e->note, e->floatValue);
            break;
        case kEventChannelPressure:
            channelPressure(channel, e->floatValue);
            break;
        case kEventPitchBend:
            // Widens 0..1 to -1..1: the centre, 8192, was queued as 0.5 and arrives as exactly 0.
            pitchBend(channel, e->floatValue * 2.0f - 1.0f);
            break;
        case kEventProgramChange:
            programChange(channel, e->intValue);
            break;
        case kEventNoteOn:
            noteOn(channel, e->note, e->intValue, e->detune);
            break;
        case kEventNoteOff:
            noteOff(channel, e->note, e->intValue);
            break;
        default:
            if (e->kind >= 0 && e->kind < 128) {
                controller(channel, e->kind, e->floatValue);
                // The pedal reaches both handlers; 63 counts as up, 64 as down.
                if (e->kind == 64)
                    sustain(channel, e->intValue > 63);
            }
            break;
        }
        // The record is still read after controller returns, so it is popped only when its
        // handlers are done.
        popEvent();
    }
}

void SynthBase::noteOn(int32_t, int32_t, int32_t, int32_t) {}
void SynthBase::noteOff(int32_t, int32_t, int32_t) {}
void SynthBase::sustain(int32_t channel, bool on) { channels_[channel & 15].sustain = on; }
void SynthBase::channelPressure(int32_t channel, float value) { channels_[channel & 15].pressure = value; }

void SynthBase::polyPressure(int32_t channel, int32_t note, float value)
{
    channels_[channel & 15].polyPressure[note & 127] = value;
}

void SynthBase::pitchBend(int32_t channel, float value) { channels_[channel & 15].pitchBend = value; }

void SynthBase::controller(int32_t channel, int32_t number, float value)
{
    number &= 127;
    channels_[channel & 15].controllers[number] = value;
    // These numbers and 121 act on all channels and are used up here, so a parameter mapped to one
    // of them is not set by it; 122 still reaches the map.
    if (number == 120 || (number >= 123 && number <= 127)) {
        resetEngine(true);
    } else if (number == 121) {
        resetAllControllers();
    } else if (const int8_t parameter = controllerMap_[number]; parameter >= 0) {
        setParameter(parameter, value);
    }
}

void SynthBase::programChange(int32_t, int32_t program)
{
    // The host's program list has numPrograms entries; a program change outside it is not
    // taken, so the current program the host reads stays valid.
    if (program < 0 || program >= numPrograms_)
        return;
    setProgram(program);
    updateDisplay();
}

void SynthBase::resetAllControllers()
{
    for (ChannelState& c : channels_)
        c.resetControllers();
}

} // namespace orvan
