/*
 * Holds the constant waveform table and evaluates a segment chain at one phase. findWaveform turns
 * a name into a table index, and the record there carries the chain that valueAt walks. A chain
 * stores no length, so it must end in a piece whose last() is true, or the walk would run on into
 * the next chain's pieces.
 */
#include "engine/oscillator/Waveform.h"

#include <strings.h>

namespace orvan {

namespace {

// The chains share one array: TRI, SAW, SQR, PWM, TRISAW and SAWSQR start at 0, 2, 3, 5, 7, 9.
constexpr WaveSegment kSegments[11] = {
    {0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f},    {-0.5f, -0.5f, 0.5f, 0.5f, 1.0f, 1.0f},
    {0.5f, 0.5f, -0.5f, -0.5f, 1.0f, 1.0f},
    {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},      {-0.5f, -0.5f, -0.5f, -0.5f, 1.0f, 1.0f},
    {0.5f, 0.5f, 0.5f, 0.5f, 0.01f, 0.99f},    {-0.5f, -0.5f, -0.5f, -0.5f, 1.0f, 1.0f},
    {0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.999f},  {-0.5f, -0.5f, 0.5f, 0.5f, 1.0f, 1.0f},
    {0.5f, -0.5f, -0.5f, -0.5f, 1.0f, 0.5f},   {0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f},
};

} // namespace

const Waveform waveformTable[kWaveformCount + 1] = {
    {"NOISE_WHITE", WaveGenerator::kWhiteNoise, 0.0001f, nullptr},
    {"NOISE_BLUE", WaveGenerator::kHeldNoise, 32.0f, nullptr},
    {"BASIC_SINE", WaveGenerator::kSine, 1.0f, nullptr},
    {"BASIC_TRI", WaveGenerator::kNone, 0.25f, &kSegments[0]},
    {"BASIC_SAW", WaveGenerator::kNone, 0.0f, &kSegments[2]},
    {"BASIC_SQR", WaveGenerator::kNone, 0.0f, &kSegments[3]},
    {"PWM_PULSE", WaveGenerator::kNone, 0.0f, &kSegments[5]},
    {"MORPH_TRISAW", WaveGenerator::kNone, 0.25f, &kSegments[7]},
    {"MORPH_SAWSQR", WaveGenerator::kNone, 0.0f, &kSegments[9]},
    {"", WaveGenerator::kNone, 0.0f, nullptr},
};

float Waveform::valueAt(float x, float m) const
{
    if (!chain)
        return 0.0f;
    float previous = 0.0f;
    for (const WaveSegment* s = chain;; ++s) {
        const float end = s->endPhase(m);
        if (end >= x || s->last()) {
            const float length = end - previous;
            // MORPH_SAWSQR at morph 0 ends both pieces at phase 1, so an x above 1 reaches a
            // second piece of length 0, which must not become a divisor.
            if (length <= 0.0f)
                return s->end(m);
            // BASIC_TRI at x = 0.25 gives -0.5 + 0.25 / 0.5 * 1 = 0, the crossing that its table
            // offset of 0.25 points at.
            return s->end(m) + (end - x) / length * (s->start(m) - s->end(m));
        }
        previous = end;
    }
}

int findWaveform(const char* name)
{
    int i = 0;
    for (; i < kWaveformCount; ++i)
        if (name && strcasecmp(waveformTable[i].name, name) == 0)
            break;
    // A null name matches nothing and gives 9, the closing record's index.
    return i;
}

} // namespace orvan
