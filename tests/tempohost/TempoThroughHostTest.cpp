// Tempo-driven modulation through the built plug-in with scripted host time: trance-gate
// steps, arpeggiator onsets with swing and tempo changes, and a synced LFO's phase against
// the song position across a transport jump. Every time is measured on the rendered audio.

#include "tests/synthhost/SynthHostSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace orvan::synthhost {
namespace {

using namespace preset;

constexpr double kMs = kRate / 1000.0;

// A pure tone that starts and stops at once, so that the envelope shows the gating alone.
std::unique_ptr<PresetRecord> toneRecord()
{
    auto r = sineRecord();
    r->layer[0].amp[kAmpRelease] = 0;
    return r;
}

// |x| under a centred running maximum of one carrier period either side: the envelope.
std::vector<float> envelope(const std::vector<float>& x, int halfWindow)
{
    std::vector<float> e(x.size(), 0.0f);
    for (size_t i = 0; i < x.size(); ++i) {
        const size_t a = i > size_t(halfWindow) ? i - halfWindow : 0;
        const size_t b = std::min(x.size(), i + halfWindow + 1);
        float m = 0.0f;
        for (size_t k = a; k < b; ++k)
            m = std::max(m, std::fabs(x[k]));
        e[i] = m;
    }
    return e;
}

struct Edge {
    double ms; // from the start of the analysed signal
    bool rising;
};

// Crossings of half the envelope's peak, with hysteresis against ripple; the rise of the
// note itself at the start is left out.
std::vector<Edge> edges(const std::vector<float>& e, bool skipOnset = true)
{
    const float top = *std::max_element(e.begin(), e.end());
    std::vector<Edge> out;
    bool high = e.empty() ? false : e[0] > 0.5f * top;
    for (size_t i = 1; i < e.size(); ++i) {
        if (!high && e[i] > 0.6f * top) {
            high = true;
            if (!(skipOnset && out.empty() && i < 10 * kMs))
                out.push_back({double(i) / kMs, true});
        } else if (high && e[i] < 0.4f * top) {
            high = false;
            out.push_back({double(i) / kMs, false});
        }
    }
    return out;
}

std::unique_ptr<Plugin> startWith(PresetRecord& record, double tempo, int32_t block = 64)
{
    auto p = loadOrvan(block);
    if (!p)
        return p;
    p->config().tempo = tempo;
    loadRecord(*p, record);
    p->resume();
    p->renderSeconds(0.05); // the first ticks take the preset's arpeggiator settings in
    return p;
}

TEST(TempoThroughHost, TranceGateStepsFollowTheTempo)
{
    struct Case { const char* what; bool global; int8_t stepIndex; double tempo; double stepMs; };
    const Case cases[] = {
        {"1/16 at 120 bpm, global gate", true, 2, 120.0, 125.0},
        {"1/16 at 120 bpm, layer gate", false, 2, 120.0, 125.0},
        {"1/8 at 90 bpm", true, 3, 90.0, 30000.0 / 90},
        {"1/32 at 140 bpm", false, 1, 140.0, 7500.0 / 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = toneRecord();
        int8_t* tg = c.global ? r->tranceGate : r->layer[0].tranceGate;
        tg[kGateOn] = 1;
        tg[kGateMix] = 127;
        tg[kGateContour] = 127;
        tg[kGateStepLength] = c.stepIndex;
        tg[kGateLength] = 16;
        tg[kGateLeftPattern] = tg[kGateLeftPattern + 1] = 0x55; // even steps open
        auto p = startWith(*r, c.tempo);
        ASSERT_TRUE(p);
        p->noteOn(0, 84, 100);
        const auto out = p->renderSeconds(c.stepMs * 9 / 1000.0);
        const std::vector<Edge> e = edges(envelope(out[0], 21), false);
        ASSERT_GE(e.size(), 9u);
        // The note's own rise, then the gate closes four control ticks early: it starts four
        // ticks into its first, open step. The rise and the closing ramp measure alike.
        EXPECT_TRUE(e[0].rising);
        EXPECT_LT(e[0].ms, 5.0);
        EXPECT_NEAR(e[1].ms - e[0].ms, c.stepMs - 4.0, 1.5);
        for (size_t i = 2; i < e.size(); ++i) {
            EXPECT_NE(e[i].rising, e[i - 1].rising);
            EXPECT_NEAR(e[i].ms - e[i - 1].ms, c.stepMs, 2.0) << "edge " << i;
        }
        EXPECT_EQ(p->violationTotal(), 0u);
    }
}

TEST(TempoThroughHost, TranceGateFollowsATempoChange)
{
    auto r = toneRecord();
    int8_t* tg = r->tranceGate;
    tg[kGateOn] = 1;
    tg[kGateMix] = 127;
    tg[kGateContour] = 127;
    tg[kGateStepLength] = 2;
    tg[kGateLength] = 16;
    tg[kGateLeftPattern] = tg[kGateLeftPattern + 1] = 0x55;
    auto p = startWith(*r, 120.0);
    ASSERT_TRUE(p);
    p->noteOn(0, 84, 100);
    auto out = p->renderSeconds(0.6);
    p->config().tempo = 150.0; // 100 ms steps from here
    const auto later = p->renderSeconds(1.0);
    out[0].insert(out[0].end(), later[0].begin(), later[0].end());
    const std::vector<Edge> e = edges(envelope(out[0], 21));
    std::vector<double> before, after;
    for (size_t i = 1; i < e.size(); ++i) {
        if (e[i].ms < 600.0)
            before.push_back(e[i].ms - e[i - 1].ms);
        else if (e[i - 1].ms > 600.0)
            after.push_back(e[i].ms - e[i - 1].ms); // the step under the change is mixed
    }
    ASSERT_GE(before.size(), 3u);
    ASSERT_GE(after.size(), 8u);
    for (double d : before)
        EXPECT_NEAR(d, 125.0, 2.0);
    for (double d : after)
        EXPECT_NEAR(d, 100.0, 2.0);
}

struct ArpNote {
    double onsetMs;
    int key;
};

// Onsets of the arpeggiated notes and the key each one sounds.
std::vector<ArpNote> arpNotes(const std::vector<float>& x)
{
    const std::vector<Edge> e = edges(envelope(x, 45), false);
    std::vector<ArpNote> notes;
    for (size_t i = 0; i + 1 < e.size(); ++i) {
        if (!e[i].rising || e[i + 1].rising)
            continue;
        const auto a = size_t(e[i].ms * kMs + 5 * kMs), b = size_t(e[i + 1].ms * kMs - 5 * kMs);
        if (b <= a + size_t(10 * kMs))
            continue;
        const double hz = zeroCrossingFrequency(std::vector<float>(x.begin() + long(a), x.begin() + long(b)));
        notes.push_back({e[i].ms, int(std::lround(69.0 + 12.0 * std::log2(hz / 440.0)))});
    }
    return notes;
}

std::unique_ptr<PresetRecord> arpRecord()
{
    auto r = toneRecord();
    int8_t* arp = r->arpeggiator;
    arp[kArpOn] = 1;
    arp[kArpMode] = 0;        // up
    arp[kArpStepLength] = 2;  // 1/16
    arp[kArpGate] = 64;       // half a step
    return r;
}

TEST(TempoThroughHost, ArpeggiatorOnsetsFallOnTheStepGridWithSwing)
{
    struct Case { const char* what; double tempo; int8_t shuffle; double stepMs; double swingMs; };
    const Case cases[] = {
        {"1/16 at 120 bpm", 120.0, 0, 125.0, 0.0},
        {"1/16 at 100 bpm", 100.0, 0, 150.0, 0.0},
        {"full swing delays every second step by 62 ticks", 120.0, 127, 125.0, 62.0},
        {"half swing", 120.0, 64, 125.0, 31.0}, // trunc(64/127 * 62.5) ticks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = arpRecord();
        r->arpeggiator[kArpShuffle] = c.shuffle;
        r->arpeggiator[kArpGate] = 120; // the gate counts from the step: a swung note is shorter
        auto p = startWith(*r, c.tempo);
        ASSERT_TRUE(p);
        p->noteOn(0, 72, 100);
        p->noteOn(0, 76, 100);
        const auto out = p->renderSeconds(c.stepMs * 8.5 / 1000.0);
        const std::vector<ArpNote> notes = arpNotes(out[0]);
        ASSERT_GE(notes.size(), 8u);
        for (size_t n = 0; n < 8; ++n) {
            const double want = double(n) * c.stepMs + (n % 2 ? c.swingMs : 0.0);
            EXPECT_NEAR(notes[n].onsetMs - notes[0].onsetMs, want, 2.0) << "onset " << n;
            EXPECT_EQ(notes[n].key, n % 2 ? 76 : 72) << "onset " << n;
        }
        EXPECT_LT(notes[0].onsetMs, 5.0); // the first step plays at once
        EXPECT_EQ(p->violationTotal(), 0u);
    }
}

TEST(TempoThroughHost, ArpeggiatorOnsetsFollowATempoChange)
{
    auto r = arpRecord();
    auto p = startWith(*r, 120.0);
    ASSERT_TRUE(p);
    p->noteOn(0, 72, 100);
    auto out = p->renderSeconds(0.55);
    p->config().tempo = 60.0; // 250 ms steps from here
    const auto later = p->renderSeconds(1.6);
    out[0].insert(out[0].end(), later[0].begin(), later[0].end());
    const std::vector<ArpNote> notes = arpNotes(out[0]);
    std::vector<double> gaps;
    for (size_t i = 1; i < notes.size(); ++i)
        gaps.push_back(notes[i].onsetMs - notes[i - 1].onsetMs);
    ASSERT_GE(gaps.size(), 9u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(gaps[i], 125.0, 2.0) << i; // onsets at 0, 125, 250, 375, 500 ms
    // The step due at 625 ms had 0.6 of its length left at the change: 150 ms at 60 bpm.
    EXPECT_NEAR(notes[5].onsetMs - notes[0].onsetMs, 700.0, 2.0);
    for (size_t i = 5; i < gaps.size(); ++i)
        EXPECT_NEAR(gaps[i], 250.0, 2.0) << i;
}

// Phase, in cycles (-0.5..0.5], of the tremolo against a sine locked to the song position:
// 0 when the LFO's cycles start on the beats.
double tremoloPhase(const std::vector<float>& x, double ppqAtFirstSample, double tempo, double cyclesPerBeat)
{
    double s = 0.0, c = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double ppq = ppqAtFirstSample + double(n) / kRate * tempo / 60.0;
        const double theta = 2.0 * std::numbers::pi * cyclesPerBeat * ppq;
        const double power = double(x[n]) * x[n];
        s += power * std::sin(theta);
        c += power * std::cos(theta);
    }
    double phase = std::atan2(c, s) / (2.0 * std::numbers::pi);
    return phase > 0.5 ? phase - 1.0 : phase;
}

TEST(TempoThroughHost, SyncedLfoKeepsItsPhaseToTheSongPositionAcrossATransportJump)
{
    struct Case { const char* what; int8_t trigger; bool locked; };
    const Case cases[] = {
        {"free-running synced LFO: locked to the song", 0, true},
        {"key-triggered LFO: starts with the note", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = toneRecord();
        int8_t* lfo = r->layer[0].lfo[0];
        lfo[kLfoWaveform] = 0;   // sine
        lfo[kLfoRate] = 29;      // synced: a quarter bar, one beat
        lfo[kLfoSync] = 1;
        lfo[kLfoTrigger] = c.trigger;
        lfo[kLfoSmoothing] = 127;
        lfo[kLfoDepth] = 127;
        lfo[kLfoToVolume] = 127; // full tremolo
        const int32_t block = 64;
        auto p = loadOrvan(block);
        ASSERT_TRUE(p);
        p->config().tempo = 120.0;
        loadRecord(*p, *r);
        p->resume();

        // A note on an off-beat, then a jump to another bar and another off-beat.
        const int64_t noteAt = (int64_t(0.3 * kRate) / block + 1) * block;
        p->renderFrames(noteAt);
        const double ppqAtNote = double(noteAt) / kRate * 2.0;
        p->noteOn(0, 84, 100);
        const auto first = p->renderSeconds(1.5);
        const double firstPhase = tremoloPhase(slice(first[0], 0.5, 1.5), ppqAtNote + 1.0, 120.0, 1.0);

        const int64_t jumpAt = p->samplePosition();
        const double ppqAfterJump = 37.37;
        p->config().startPpq = ppqAfterJump - double(jumpAt) / kRate * 2.0;
        p->noteOff(0, 84);
        p->renderFrames(64 * block);
        const double ppqAtSecond = ppqAfterJump + 64.0 * block / kRate * 2.0;
        p->noteOn(0, 84, 100);
        const auto second = p->renderSeconds(1.5);
        const double secondPhase = tremoloPhase(slice(second[0], 0.5, 1.5), ppqAtSecond + 1.0, 120.0, 1.0);

        if (c.locked) {
            EXPECT_NEAR(firstPhase, 0.0, 0.015);
            EXPECT_NEAR(secondPhase, 0.0, 0.015);
        } else {
            // Started at phase 0 with the note: off the beat by the notes' positions.
            auto offBeat = [](double ppq) { double f = -(ppq - std::floor(ppq)); return f <= -0.5 ? f + 1.0 : f; };
            EXPECT_NEAR(firstPhase, offBeat(ppqAtNote), 0.015);
            EXPECT_NEAR(secondPhase, offBeat(ppqAtSecond), 0.015);
        }
        EXPECT_EQ(p->violationTotal(), 0u);
    }
}

} // namespace
} // namespace orvan::synthhost
