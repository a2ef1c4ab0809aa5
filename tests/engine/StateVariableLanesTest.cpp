#include "engine/core/CpuLanes.h"
#include "engine/filters/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace orvan {
namespace {

// Voices 0..count-1, each on a stereo bus of `length` samples a channel laid out one after
// another in `signal`, filtered for `frames` samples one at a time through `single` and side by
// side through `lanes`: the two must agree bit for bit.
void expectSideBySideMatchesOneAtATime(StateVariableFilter& single, StateVariableFilter& lanes,
                                       std::vector<float> signal, int count, int length, int frames)
{
    std::vector<float> b = signal;
    std::vector<StateVariableFilter::VoiceBus> buses(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        float* bus[2] = {signal.data() + 2 * length * k, signal.data() + 2 * length * k + length};
        single.process(bus, bus, frames, k);
        buses[size_t(k)] = {{b.data() + 2 * length * k, b.data() + 2 * length * k + length}, k};
    }
    lanes.processVoices(buses.data(), count, frames);
    ASSERT_EQ(std::memcmp(signal.data(), b.data(), signal.size() * sizeof(float)), 0);
}

// Voices filtered side by side must come out bit for bit as when filtered one at a time:
// every mode, with and without saturation, partial lane groups of four and of eight, two
// groups of eight together (full and partial), odd lengths and cut glides; the eight-lane
// groups on SSE2 and, where the CPU has it, on AVX2.
TEST(StateVariableFilter, VoicesSideBySideMatchOneAtATime)
{
    constexpr int kVoices = 16;
    const int32_t lengths[] = {44, 1, 3, 45, 4, 64, 7};
    struct AllowAvx2 {
        ~AllowAvx2() { setAvx2LanesAllowed(true); }
    } restore;
    for (bool avx2 : {false, true})
    for (int mode = 0; mode < StateVariableFilter::kModes; ++mode)
        for (float sat : {0.0f, 0.7f})
            for (int count : {2, 3, 4, 5, 7, 8, 9, 11, 15, 16}) {
                setAvx2LanesAllowed(avx2);
                SCOPED_TRACE("mode " + std::to_string(mode) + " sat " + std::to_string(sat) + " count " +
                             std::to_string(count) + (avx2 && avx2LanesEnabled() ? " avx2" : ""));
                StateVariableFilter single, lanes;
                for (StateVariableFilter* f : {&single, &lanes}) {
                    f->setSampleRate(48000.0f);
                    f->setVoiceCount(kVoices + 1);
                    f->setMode(mode);
                    f->setParameter(0, 0.35f);
                    f->setParameter(1, 0.8f);
                    f->setParameter(2, sat);
                }
                uint32_t seed = 1u + mode;
                std::vector<float> a(2 * 64 * kVoices), b;
                for (int32_t frames : lengths) {
                    for (float& x : a) {
                        seed = seed * 1664525u + 1013904223u;
                        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                    }
                    b = a;
                    StateVariableFilter::VoiceBus buses[kVoices];
                    for (int k = 0; k < count; ++k) {
                        const int voice = kVoices - k; // scattered voice numbers
                        const float cut = 0.1f * static_cast<float>((k + frames) % 7) - 0.2f;
                        single.voiceValues(voice)[0] = lanes.voiceValues(voice)[0] = cut;
                        float* bus[2] = {a.data() + 128 * k, a.data() + 128 * k + 64};
                        single.process(bus, bus, frames, voice);
                        buses[k] = {{b.data() + 128 * k, b.data() + 128 * k + 64}, voice};
                    }
                    lanes.processVoices(buses, count, frames);
                    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "length " << frames;
                    for (float x : b)
                        ASSERT_TRUE(std::isfinite(x));
                    for (int k = 0; k < count; ++k)
                        ASSERT_EQ(single.coefficient(kVoices - k, 1), lanes.coefficient(kVoices - k, 1));
                }
            }
}

// The lanes compute each voice's targets themselves: offsets that push cut, resonance and
// saturation past both ends of 0..1, and voices the module holds no values for, must still
// give what the one-voice path gives.
TEST(StateVariableFilter, VoicesSideBySideClampTheirValuesAsOneVoiceDoes)
{
    constexpr int kCount = 8;
    const float offsets[kCount][3] = {{-1.5f, 0.0f, 0.0f}, {2.0f, 1.0f, 1.0f}, {0.3f, -0.9f, 0.4f}, {0.0f, 0.7f, -2.0f},
                                      {0.9f, 0.9f, 0.9f},  {-0.4f, 0.2f, 1.5f}, {0.0f, 0.0f, 0.0f}, {0.6f, -0.1f, 0.3f}};
    struct AllowAvx2 {
        ~AllowAvx2() { setAvx2LanesAllowed(true); }
    } restore;
    for (bool avx2 : {false, true})
        for (int mode : {0, 4, 8, 11}) {
            setAvx2LanesAllowed(avx2);
            SCOPED_TRACE("mode " + std::to_string(mode) + (avx2 && avx2LanesEnabled() ? " avx2" : ""));
            StateVariableFilter single, lanes;
            for (StateVariableFilter* f : {&single, &lanes}) {
                f->setSampleRate(96000.0f);
                f->setVoiceCount(6); // voices 6 and 7 have no values of their own
                f->setMode(mode);
                f->setParameter(0, 0.6f);
                f->setParameter(1, 0.5f);
                f->setParameter(2, 0.2f);
            }
            for (int k = 0; k < 6; ++k)
                for (int i = 0; i < 3; ++i)
                    single.voiceValues(k)[i] = lanes.voiceValues(k)[i] = offsets[k][i];
            std::vector<float> a(2 * 64 * kCount);
            for (size_t i = 0; i < a.size(); ++i)
                a[i] = std::sin(0.37f * static_cast<float>(i)) * (i % 5 == 0 ? 3.0f : 0.8f);
            ASSERT_NO_FATAL_FAILURE(expectSideBySideMatchesOneAtATime(single, lanes, a, kCount, 64, 37));
            for (int k = 0; k < kCount; ++k)
                ASSERT_EQ(single.coefficient(k, 0), lanes.coefficient(k, 0));
        }
}

// Sixteen voices run as two groups of eight together, with one kernel for both: a group whose
// voices all filter linearly beside one whose voices saturate (either way round) must still
// give each voice what the one-voice path gives it.
TEST(StateVariableFilter, LinearAndSaturatingGroupsTogetherMatchOneAtATime)
{
    constexpr int kCount = 16;
    struct AllowAvx2 {
        ~AllowAvx2() { setAvx2LanesAllowed(true); }
    } restore;
    for (bool avx2 : {false, true})
        for (int mode : {1, 5, 8})
            for (int saturatingGroup : {0, 1}) {
                setAvx2LanesAllowed(avx2);
                SCOPED_TRACE("mode " + std::to_string(mode) + " saturating group " + std::to_string(saturatingGroup) +
                             (avx2 && avx2LanesEnabled() ? " avx2" : ""));
                StateVariableFilter single, lanes;
                for (StateVariableFilter* f : {&single, &lanes}) {
                    f->setSampleRate(44100.0f);
                    f->setVoiceCount(kCount);
                    f->setMode(mode);
                    f->setParameter(0, 0.7f);
                    f->setParameter(1, 0.9f);
                }
                for (int k = 0; k < kCount; ++k)
                    single.voiceValues(k)[2] = lanes.voiceValues(k)[2] = k / 8 == saturatingGroup ? 0.8f : 0.0f;
                std::vector<float> a(2 * 48 * kCount);
                for (size_t i = 0; i < a.size(); ++i)
                    a[i] = std::sin(0.11f * static_cast<float>(i)) * (i % 7 == 0 ? 4.0f : 1.0f);
                ASSERT_NO_FATAL_FAILURE(expectSideBySideMatchesOneAtATime(single, lanes, a, kCount, 48, 45));
            }
}

} // namespace
} // namespace orvan
