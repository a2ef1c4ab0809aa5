/*
 * Answers a plug-in's host callback from a plain record that a test fills in and inspects
 * afterwards. The callback has no instance argument of its own, so it finds its TestHost through
 * one static pointer set by the constructor; a TestHost must therefore exist before the plug-in is
 * created. MidiList and StereoBlock build the event list and output buffers a test hands over, and
 * dispatch supplies default arguments for opcodes that need few.
 */
#pragma once

// A small host for driving the plug-in's classes through the VST dispatcher in-process.

#include "platform/vst/AudioEffect.h"
#include "platform/vst/VstAbi.h"

#include <cstring>
#include <string>
#include <vector>

namespace orvan::test {

struct TestHost {
    intptr_t version = 2400;
    std::string product = "Orvan Test Host";
    bool giveTime = false;
    vst::VstTimeInfo time{};
    int wantMidiCalls = 0;
    std::vector<std::pair<int32_t, float>> automation;
    std::vector<vst::VstMidiEvent> sentEvents;

    TestHost()
    {
        time.sampleRate = 44100.0;
        time.tempo = 120.0;
        time.flags = vst::kVstTempoValid | vst::kVstPpqPosValid;
        // The host constructed last takes over the callback. An earlier one is not reinstated when
        // it goes.
        current() = this;
    }
    ~TestHost()
    {
        // An older host destroyed late must not detach a newer one that has replaced it.
        if (current() == this)
            current() = nullptr;
    }

    static TestHost*& current()
    {
        static TestHost* host = nullptr;
        return host;
    }

    static intptr_t callback(vst::AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
    {
        TestHost* h = current();
        if (!h)
            return 0;
        switch (opcode) {
        case vst::audioMasterVersion:
            return h->version;
        case vst::audioMasterAutomate:
            h->automation.emplace_back(index, opt);
            return 1;
        case vst::audioMasterWantMidi:
            ++h->wantMidiCalls;
            return 1;
        case vst::audioMasterGetTime:
            // The plug-in gets the address of the live record, so a test's changes to time show at
            // once, even through a pointer obtained earlier.
            return h->giveTime ? reinterpret_cast<intptr_t>(&h->time) : 0;
        case vst::audioMasterProcessEvents: {
            auto* events = static_cast<vst::VstEvents*>(ptr);
            for (int32_t i = 0; i < events->numEvents; ++i)
                h->sentEvents.push_back(*reinterpret_cast<vst::VstMidiEvent*>(events->events[i]));
            return 1;
        }
        case vst::audioMasterGetProductString:
            // strncpy fills all 63 bytes, padding with zeros, so the receiving buffer must hold at
            // least that many.
            std::strncpy(static_cast<char*>(ptr), h->product.c_str(), 63);
            return 1;
        default:
            (void)value;
            return 0;
        }
    }
};

// MIDI events in the host's layout, for processEvents.
struct MidiList {
    std::vector<vst::VstMidiEvent> events;
    std::vector<vst::VstEvent*> pointers;
    std::vector<char> storage;

    MidiList& add(int32_t offset, uint8_t status, uint8_t d1, uint8_t d2, int8_t detune = 0)
    {
        vst::VstMidiEvent e{};
        e.type = vst::kVstMidiType;
        e.byteSize = sizeof e;
        e.deltaFrames = offset;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(d1);
        e.midiData[2] = static_cast<char>(d2);
        e.detune = detune;
        events.push_back(e);
        return *this;
    }

    // Rebuilds the list on each call, because add may have moved the events vector. The result
    // points into this object and holds until the next add or get.
    vst::VstEvents* get()
    {
        pointers.clear();
        for (auto& e : events)
            pointers.push_back(reinterpret_cast<vst::VstEvent*>(&e));
        // The entries array at the end of VstEvents has variable length, so the storage is the
        // record plus one pointer per event.
        storage.assign(sizeof(vst::VstEvents) + pointers.size() * sizeof(void*), 0);
        auto* list = reinterpret_cast<vst::VstEvents*>(storage.data());
        list->numEvents = static_cast<int32_t>(pointers.size());
        std::memcpy(reinterpret_cast<char*>(list) + offsetof(vst::VstEvents, events), pointers.data(),
                    pointers.size() * sizeof(void*));
        return list;
    }
};

// A stereo block of host buffers.
struct StereoBlock {
    std::vector<float> left, right;
    // These address the vectors' memory, so left and right must not be resized after construction.
    float* pointers[2];
    explicit StereoBlock(int32_t frames, float fill = 0.0f) : left(frames, fill), right(frames, fill)
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
    }
    float** outputs() { return pointers; }
};

inline intptr_t dispatch(vst::AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                         float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

} // namespace orvan::test
