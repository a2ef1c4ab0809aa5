/*
 * Keeps a musical clock from the host's time information and derives the tick length from it.
 * advance() refreshes sample rate, tempo and position, and updateTickLength() divides the first
 * two, so it needs a new call after they change. copyTimeInfo() fills a separate copy that neither
 * of them reads.
 */
#include "plugin/model/TimeState.h"

#include "engine/core/SampleRateRange.h"

#include <cmath>
#include <cstring>

namespace orvan {

namespace {

// Longer ticks come only from absurd tempos; the tick loop's counts stay far inside int32.
constexpr double kMaxSamplesPerTick = 1 << 22;

} // namespace

bool isUsableRate(double value) { return std::isfinite(value) && value > 0.0; }

TimeState::TimeState() { timeInfo.tempo = 120.0; timeInfo.sampleRate = 44100.0; }

void TimeState::advance(const vst::VstTimeInfo* info, int32_t frames)
{
    if (!info)
        return;
    if (isSaneSampleRate(info->sampleRate))
        sampleRate = info->sampleRate;
    const bool tempoUsable = isUsableRate(info->tempo);
    // An unchanged position is extrapolated: 441 frames at 44100 Hz and tempo 120 add 0.02 quarter
    // notes.
    if (info->ppqPos == lastHostPpq) {
        if (tempoUsable)
            runningPpq += frames / sampleRate * info->tempo / 60.0;
    } else if (std::isfinite(info->ppqPos)) {
        lastHostPpq = runningPpq = info->ppqPos;
    }
    if (tempoUsable)
        tempo = info->tempo;
    barPosition = runningPpq * 0.25;
}

void TimeState::copyTimeInfo(const vst::VstTimeInfo* info, double tempoOverride)
{
    if (info && (info->flags & vst::kVstTempoValid) && isUsableRate(info->tempo))
        std::memcpy(&timeInfo, info, sizeof timeInfo);
    else
        timeInfo.tempo = 120.0;
    if (tempoOverride > 0.0)
        timeInfo.tempo = tempoOverride;
}

bool TimeState::updateTickLength(float controlRate)
{
    syncFlag = 0;
    tickRate = controlRate;
    // Below 1 the rate is a fraction of a bar: 0.25 at tempo 120 and 44100 Hz gives 22050 samples.
    if (controlRate < 1.0f) {
        syncFlag = 1;
        syncLength = 240.0 * controlRate;
        samplesPerTick = sampleRate * syncLength / tempo;
    } else {
        samplesPerTick = sampleRate / controlRate;
    }
    // The fields are already overwritten when this answers false.
    return std::isfinite(samplesPerTick) && samplesPerTick >= 1.0 && samplesPerTick <= kMaxSamplesPerTick;
}

} // namespace orvan
