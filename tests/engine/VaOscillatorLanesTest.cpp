/*
 * Renders the same voices twice, through two oscillators set up alike, and demands identical bits
 * from both. The first test sets single-voice calls against the batch call, the second sets the
 * batch call without AVX2 against the one with it, and the third goes below both to the sub-voice
 * renderers. Oscillator state carries over from block to block, so a small slip in one block also
 * shows in later ones. Two global settings need care: the random state is set again before each
 * oscillator draws from it, and the AVX2 switch is put back to allowed.
 */
#include "engine/core/CpuLanes.h"
#include "engine/core/SharedRandom.h"
#include "engine/oscillator/VaOscillator.h"
#include "engine/oscillator/Waveform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvan {
namespace {

// Voices rendered side by side must come out bit for bit as when rendered one at a time: every
// waveform (those with noise fall back to one at a time), unison counts, partial and whole
// groups of four and eight lanes, batches of more than one group, pitches from deep to one
// cycle per sample, morph and pan moving between blocks.
TEST(VaOscillator, VoicesSideBySideMatchOneAtATime)
{
    // Voice numbers run downwards from 16 to 1 while the batch index k runs up from 0, so mixing
    // up the two changes the output.
    constexpr int kVoices = 16;
    // The stride is the longest block length, so each channel of a bus has room for every block.
    constexpr int32_t kStride = 64;
    const int32_t lengths[] = {44, 1, 3, 45, 64, 7, 44, 44};
    // Each oscillator gets scratch memory of its own, so neither can pick up what the other left
    // there.
    std::vector<float> scratchA(16 * kStride), scratchB(16 * kStride);
    for (int w = 0; w < kWaveformCount; ++w)
        for (float unison : {0.0f, 0.3f, 1.0f})
            for (int count : {2, 3, 4, 6, 8, 9, 12, 16}) {
                SCOPED_TRACE(std::string(waveformTable[w].name) + " unison " + std::to_string(unison) + " count " +
                             std::to_string(count));
                auto single = std::make_unique<VaOscillator>();
                auto lanes = std::make_unique<VaOscillator>();
                VaOscillator* both[2] = {single.get(), lanes.get()};
                for (int j = 0; j < 2; ++j) {
                    VaOscillator& o = *both[j];
                    o.setSampleRate(44100.0f);
                    o.setScratchBuffers(j == 0 ? scratchA.data() : scratchB.data(), kStride);
                    o.selectWaveform(w);
                    // A unison value of 0 stands for unison switched off; the other two values are
                    // passed on as the voice count parameter.
                    o.setParameter(VaOscillator::kUnisonOn, unison > 0.0f ? 1.0f : 0.0f);
                    o.setParameter(VaOscillator::kUnisonVoices, unison);
                    o.setParameter(VaOscillator::kRandomStart, 1.0f);
                    o.setParameter(VaOscillator::kDistortion, unison == 1.0f ? 0.4f : 0.0f);
                    // Random start makes resetVoice draw from the shared generator. Setting the
                    // state inside the loop over the two oscillators gives both the same draws,
                    // and so the same start phases.
                    SharedRandom::setState(77u + w);
                    for (int k = 0; k < count; ++k) {
                        o.setVoicePair(0.1f * k, 0.5f, kVoices - k);
                        o.resetVoice(kVoices - k);
                    }
                }
                std::vector<float> a(2 * kStride * kVoices), b;
                int block = 0;
                for (int32_t frames : lengths) {
                    ++block;
                    for (int k = 0; k < count; ++k)
                        for (VaOscillator* o : both) {
                            const int voice = kVoices - k;
                            // Key 20 up to far above one cycle per sample.
                            o->setVoicePitch(20.0f + 37.0f * static_cast<float>(k % 8) + 5.0f * static_cast<float>(k / 8) +
                                                 3.0f * static_cast<float>(block),
                                             voice);
                            // The offset takes the steps -0.2, -0.1, 0, 0.1 and 0.2 and differs
                            // between neighbouring voices, so lanes of one group do not share a
                            // morph value.
                            o->setVoiceValue(VaOscillator::kMorphOffset, 0.1f * static_cast<float>((block + k) % 5) - 0.2f, voice);
                            o->setVoiceValue(VaOscillator::kVoicePan, 0.2f * static_cast<float>(block % 4), voice);
                            // Every voice is silent in the third block and sounds again in the
                            // fourth, so both paths must also carry the oscillator state through a
                            // gain of 0 in the same way.
                            o->setVoiceValue(VaOscillator::kVoiceGain, block == 3 ? 0.0f : 0.8f, voice);
                        }
                    // The buses start at 0.25 instead of 0, so the two paths must also treat what
                    // is already on a bus alike.
                    std::fill(a.begin(), a.end(), 0.25f);
                    b = a;
                    VaOscillator::VoiceBus buses[kVoices];
                    // Waveforms with noise draw random values while they render, so both paths
                    // start from the same state. The single calls run in the order of the batch,
                    // which keeps the draws in step.
                    SharedRandom::setState(5u);
                    for (int k = 0; k < count; ++k) {
                        // Left and right lie one stride apart and voices two strides apart: for k
                        // = 3 the channels start at 384 and 448.
                        float* bus[2] = {a.data() + 2 * kStride * k, a.data() + 2 * kStride * k + kStride};
                        single->process(bus, bus, frames, kVoices - k);
                        buses[k] = {{b.data() + 2 * kStride * k, b.data() + 2 * kStride * k + kStride}, kVoices - k};
                    }
                    SharedRandom::setState(5u);
                    lanes->processVoices(buses, count, frames);
                    // The whole buffer is compared, not just the rendered frames, so a write past
                    // the block length or into a bus beyond count fails as well.
                    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "block " << block;
                }
                // Equal output does not prove equal state: a phase that went wrong after the last
                // sample would only be heard in a further block, so the state is compared
                // directly.
                for (int k = 0; k < count; ++k)
                    for (int sub = 0; sub < VaOscillator::kSubVoices; ++sub) {
                        EXPECT_EQ(single->subVoicePhase(kVoices - k, sub), lanes->subVoicePhase(kVoices - k, sub));
                        EXPECT_EQ(single->subVoiceValue(kVoices - k, sub), lanes->subVoiceValue(kVoices - k, sub));
                    }
            }
}

// The AVX2 build of the segment kernels must give the SSE2 build's bits: one voice and lane
// groups, blocks that are not whole fours, boundaries from every few hundred samples to every
// sample, and unison's five sub-voices.
TEST(VaOscillator, Avx2KernelsMatchTheBaselineBitForBit)
{
    // The switch must be on before the query, because avx2LanesEnabled can only report AVX2 while
    // it is allowed. Without AVX2 there would be no second kernel to compare, hence the skip.
    setAvx2LanesAllowed(true);
    if (!avx2LanesEnabled())
        GTEST_SKIP() << "no AVX2 here";
    constexpr int kVoices = 16;
    // The longest block is 130 samples, so 160 leaves a gap after each channel in which a stray
    // write would show.
    constexpr int32_t kStride = 160;
    const int32_t lengths[] = {44, 1, 3, 45, 130, 7, 64, 6, 44};
    std::vector<float> scratchA(16 * kStride), scratchB(16 * kStride);
    for (int w = 0; w < kWaveformCount; ++w) {
        if (!waveformTable[w].chain)
            continue;
        for (bool unison : {false, true})
            for (int count : {1, 3, 6, 8, 9, 16}) {
                SCOPED_TRACE(std::string(waveformTable[w].name) + (unison ? " unison" : "") + " count " +
                             std::to_string(count));
                auto sse2 = std::make_unique<VaOscillator>();
                auto avx2 = std::make_unique<VaOscillator>();
                VaOscillator* both[2] = {sse2.get(), avx2.get()};
                for (int j = 0; j < 2; ++j) {
                    VaOscillator& o = *both[j];
                    o.setSampleRate(44100.0f);
                    o.setScratchBuffers(j == 0 ? scratchA.data() : scratchB.data(), kStride);
                    o.selectWaveform(w);
                    o.setParameter(VaOscillator::kUnisonOn, unison ? 1.0f : 0.0f);
                    o.setParameter(VaOscillator::kUnisonVoices, 1.0f);
                    o.setParameter(VaOscillator::kRandomStart, 1.0f);
                    // The seed is set once for each oscillator, so both sets of voices start at
                    // the same random phases.
                    SharedRandom::setState(91u + w);
                    for (int k = 0; k < count; ++k) {
                        o.setVoicePair(0.13f * k, 0.5f, k);
                        o.resetVoice(k);
                    }
                }
                std::vector<float> a(2 * kStride * kVoices), b(a.size());
                int block = 0;
                for (int32_t frames : lengths) {
                    ++block;
                    // One set of buses for each oscillator: row 0 points into a and row 1 into b,
                    // with the same layout.
                    VaOscillator::VoiceBus buses[2][kVoices];
                    for (int k = 0; k < count; ++k)
                        for (int j = 0; j < 2; ++j) {
                            // Key 30 up to about one cycle per sample.
                            both[j]->setVoicePitch(30.0f + 19.0f * static_cast<float>(k % 8) +
                                                       7.0f * static_cast<float>(k / 8) + 2.0f * static_cast<float>(block),
                                                   k);
                            both[j]->setVoiceValue(VaOscillator::kMorphOffset, 0.1f * static_cast<float>((block + k) % 5) - 0.2f, k);
                            float* bus = (j == 0 ? a : b).data() + 2 * kStride * k;
                            buses[j][k] = {{bus, bus + kStride}, k};
                        }
                    std::fill(a.begin(), a.end(), 0.0f);
                    std::fill(b.begin(), b.end(), 0.0f);
                    // The switch is global and not part of an oscillator, so it has to be flipped
                    // around each call. It is back on before the assertion, which leaves the test
                    // at once when it fails.
                    setAvx2LanesAllowed(false);
                    sse2->processVoices(buses[0], count, frames);
                    setAvx2LanesAllowed(true);
                    avx2->processVoices(buses[1], count, frames);
                    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "block " << block;
                }
                // Sub-voices are compared with unison off as well, so those that are not in use
                // must also keep equal state.
                for (int k = 0; k < count; ++k)
                    for (int sub = 0; sub < VaOscillator::kSubVoices; ++sub) {
                        EXPECT_EQ(sse2->subVoicePhase(k, sub), avx2->subVoicePhase(k, sub));
                        EXPECT_EQ(sse2->subVoiceValue(k, sub), avx2->subVoiceValue(k, sub));
                    }
            }
    }
}

// Eight lanes (two groups of four in one kernel) must come out bit for bit as one voice at a
// time, on both kernels: every segment waveform, partial groups, calls that are not whole
// fours, pitches from deep to one cycle per sample, morphs that move between calls.
TEST(VaOscillator, EightLanesMatchOneAtATime)
{
    // These calls mix whole fours, such as 44 and 64, with remainders of one, two and three
    // samples.
    const int32_t lengths[] = {44, 1, 3, 45, 130, 7, 64, 6, 44};
    // The flag only allows AVX2. This test does not skip without it, since the single and wide
    // paths must agree on whichever kernel runs.
    for (bool avx2 : {false, true})
        for (int w = 0; w < kWaveformCount; ++w) {
            if (!waveformTable[w].chain)
                continue;
            // Two voices leave the first group of four partly filled, five spill a single voice
            // into the second group, and eight fill both.
            for (int count : {2, 5, 8}) {
                SCOPED_TRACE(std::string(waveformTable[w].name) + " count " + std::to_string(count) +
                             (avx2 ? " avx2" : " sse2"));
                auto single = std::make_unique<VaOscillator>();
                auto wide = std::make_unique<VaOscillator>();
                for (VaOscillator* o : {single.get(), wide.get()}) {
                    o->setSampleRate(44100.0f);
                    o->selectWaveform(w);
                    o->setParameter(VaOscillator::kRandomStart, 1.0f);
                    SharedRandom::setState(31u + w);
                    for (int k = 0; k < count; ++k) {
                        // Voices take the even numbers 0 to 14, so a lane index used in place of a
                        // voice number would reach the wrong voice.
                        o->setVoicePair(0.11f * k, 0.5f, 2 * k);
                        o->resetVoice(2 * k);
                    }
                }
                std::vector<float> a(8 * 160), b(8 * 160);
                // Just the first count entries of these three arrays are filled, and count is
                // passed along with them.
                int32_t voices[8];
                float steps[8];
                float* outs[8];
                int block = 0;
                for (int32_t frames : lengths) {
                    ++block;
                    for (int k = 0; k < count; ++k) {
                        voices[k] = 2 * k;
                        // The steps grow with the square of k, which puts slow and fast voices
                        // into one group: 0.002 * 2 = 0.004 for k = 0 in the first block, up to
                        // 0.002 * 353 = 0.706 for k = 7 in the ninth.
                        steps[k] = std::min(0.9f, 0.002f * static_cast<float>(1 + 7 * k * k + block));
                        outs[k] = b.data() + 160 * k;
                        for (VaOscillator* o : {single.get(), wide.get()})
                            o->setVoiceValue(VaOscillator::kMorphOffset, 0.1f * static_cast<float>((block + k) % 5), 2 * k);
                    }
                    std::fill(a.begin(), a.end(), 0.0f);
                    std::fill(b.begin(), b.end(), 0.0f);
                    // Both paths run under the same setting here, so a difference comes from the
                    // grouping and not from the instruction set.
                    setAvx2LanesAllowed(avx2);
                    for (int k = 0; k < count; ++k)
                        single->renderSubVoice(2 * k, 0, steps[k], a.data() + 160 * k, frames);
                    wide->renderSubVoices(voices, count, 0, steps, outs, frames);
                    // This comes before the assertion because a failed ASSERT_EQ returns from the
                    // test and would leave AVX2 switched off for the tests that follow.
                    setAvx2LanesAllowed(true);
                    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "block " << block;
                }
                // Only sub-voice 0 was rendered, so only its phase and value are compared.
                for (int k = 0; k < count; ++k) {
                    EXPECT_EQ(single->subVoicePhase(2 * k, 0), wide->subVoicePhase(2 * k, 0));
                    EXPECT_EQ(single->subVoiceValue(2 * k, 0), wide->subVoiceValue(2 * k, 0));
                }
            }
        }
}

} // namespace
} // namespace orvan
