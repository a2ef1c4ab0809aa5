// Notes through the built plug-in as a host plays them: pitch, stealing at the polyphony
// limit, release, sustain and repeatable renders.

#include "tests/synthhost/SynthHostSupport.h"

#include <algorithm>
#include <functional>

namespace orvan::synthhost {
namespace {

using namespace preset;

TEST(NotesThroughHost, KeysSoundAtTheirPitch)
{
    struct Case {
        const char* what;
        int key;
        double expectedHz;
        std::function<void(PresetRecord&)> edit; // null: the built-in sound
    };
    // The expected pitch is written as a key, fractional where needed. Detune +50 cents on key 69
    // is key 69.5, about 452.9 Hz. Key tracking scales the distance from key 60: at 50, key 81
    // sounds as 60 + 21 * 0.5 = 70.5. The empty edits are not null, so those cases still get the
    // sine.
    const Case cases[] = {
        {"built-in sound, A4 = 440", 69, 440.0, nullptr},
        {"sine, A4 = 440", 69, 440.0, [](PresetRecord&) {}},
        {"an octave down", 57, 220.0, [](PresetRecord&) {}},
        {"master tuning 432", 69, 432.0, [](PresetRecord& r) { r.bank.tuning = 432; }},
        {"slot transposed +7", 69, keyFrequency(76), [](PresetRecord& r) { r.osc[0][kOscTranspose] = 7; }},
        {"slot transposed -12", 69, 220.0, [](PresetRecord& r) { r.osc[0][kOscTranspose] = -12; }},
        {"detune +50 cents", 69, keyFrequency(69.5), [](PresetRecord& r) { r.osc[0][kOscDetune] = 50; }},
        {"detune -25 cents", 69, keyFrequency(68.75), [](PresetRecord& r) { r.osc[0][kOscDetune] = -25; }},
        {"octave transpose +1", 57, 440.0, [](PresetRecord& r) { r.bank.octave = 1; }},
        {"key tracking 0 plays key 60", 81, keyFrequency(60), [](PresetRecord& r) { r.osc[0][kOscKeyTracking] = 0; }},
        {"key tracking 50", 81, keyFrequency(70.5), [](PresetRecord& r) { r.osc[0][kOscKeyTracking] = 50; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = loadOrvan();
        ASSERT_TRUE(p);
        // The built-in voice without its room: the reverb's diffuse copy adds zero crossings.
        auto r = c.edit ? sineRecord() : initialRecord();
        if (c.edit)
            c.edit(*r);
        else
            r->reverb[kReverbOn] = 0;
        loadRecord(*p, *r);
        p->resume();
        p->noteOn(0, c.key, 100);
        const auto out = p->renderSeconds(1.5);
        // Leaves out the onset and measures one second of the settled tone.
        const auto steady = slice(out[0], 0.4, 1.4);
        ASSERT_GT(peak(steady), 0.01);
        // The tolerance is relative: at 440 Hz it is 0.088 Hz, about a third of a cent, far below
        // the smallest detune tested.
        EXPECT_NEAR(zeroCrossingFrequency(steady), c.expectedHz, c.expectedHz * 2e-4);
        EXPECT_EQ(p->violationTotal(), 0u);
    }
}

// 32 keys held one tick apart, two of them released (still ringing), then 8 more: the two
// released voices go first, then the oldest held ones.
TEST(NotesThroughHost, AChordOfFortyKeepsThePolyphonyLimitAndStealsTheOldestReleasedFirst)
{
    auto r = sineRecord();
    LayerSection& l = r->layer[0];
    l.amp[kAmpVolume] = 20;
    l.amp[kAmpRelease] = 127; // released voices ring for seconds
    // The key counts and the stolen list below are worked out for 32 voices, so another default
    // has to stop the test here.
    ASSERT_EQ(r->bank.polyphony, 32);
    auto p = loadOrvan();
    ASSERT_TRUE(p);
    loadRecord(*p, *r);
    p->resume();

    const int firstKey = 40;
    int64_t at = 0;
    // The loop leaves the time at 2048. The note-offs follow at 2112 and 2176, and the eight extra
    // notes run from 2240 to 2688, about 61 ms in, well before the measured slice starts.
    for (int k = 0; k < 32; ++k, at += 64)
        p->noteOn(at, firstKey + k, 100);
    p->noteOff(at += 64, 45);
    p->noteOff(at += 64, 50);
    for (int k = 32; k < 40; ++k)
        p->noteOn(at += 64, firstKey + k, 100);
    const auto out = p->renderSeconds(1.5);
    const auto left = slice(out[0], 0.45, 1.45);
    const auto right = slice(out[1], 0.45, 1.45);

    // Eight extra notes need eight voices. The released 45 and 50 give two, and the oldest held
    // keys give six: 40 to 44, then 46, as 45 is already gone.
    const std::vector<int> stolen = {45, 50, 40, 41, 42, 43, 44, 46};
    double quietest = 1.0;
    int sounding = 0;
    for (int key = firstKey; key < firstKey + 40; ++key) {
        // The one-second slice is long enough to part neighbouring keys. The lowest two, 40 and
        // 41, lie about 4.9 Hz apart, while the Hann window's main lobe reaches 2 Hz to either
        // side. The louder channel counts.
        const double a = std::max(toneAmplitude(left, keyFrequency(key)), toneAmplitude(right, keyFrequency(key)));
        const bool expectStolen = std::find(stolen.begin(), stolen.end(), key) != stolen.end();
        if (expectStolen) {
            EXPECT_LT(a, 2e-3) << "key " << key << " should have been stolen";
        } else {
            EXPECT_GT(a, 1e-2) << "key " << key << " should still sound";
            quietest = std::min(quietest, a);
            ++sounding;
        }
    }
    EXPECT_EQ(sounding, 32);
    EXPECT_GT(quietest, 1e-2);
    EXPECT_EQ(p->violationTotal(), 0u);
}

TEST(NotesThroughHost, NoteOffReleasesAndThePedalHolds)
{
    struct Case {
        const char* what;
        bool pedal;
        bool liftPedal;
        bool soundsAfterOff;
    };
    // The pedal goes down before the note starts. The last two cases differ only in whether it is
    // lifted again, 0.2 s after the note-off.
    const Case cases[] = {
        {"no pedal: note-off releases", false, false, false},
        {"pedal down: the note keeps sounding", true, false, true},
        {"pedal lifted after the note-off: it releases then", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = sineRecord();
        auto p = loadOrvan();
        ASSERT_TRUE(p);
        loadRecord(*p, *r);
        p->resume();
        // Controller 64 is the MIDI sustain pedal: 127 is down, 0 is up.
        if (c.pedal)
            p->controlChange(0, 64, 127);
        p->noteOn(10, 69, 100);
        p->noteOff(int64_t(0.5 * kRate), 69);
        if (c.liftPedal)
            p->controlChange(int64_t(0.7 * kRate), 64, 0);
        const auto out = p->renderSeconds(1.5);
        // This window ends before the note-off at 0.5 s, so it gives the level of the held note.
        const double held = rms(slice(out[0], 0.2, 0.45));
        ASSERT_GT(held, 0.01);
        // Starts 0.8 s after the note-off and 0.6 s after the pedal is lifted, which leaves the
        // release time to die away.
        const double late = rms(slice(out[0], 1.3, 1.5));
        // The envelope is flat at full sustain, so a note held by the pedal must keep its level
        // within 5 percent.
        if (c.soundsAfterOff)
            EXPECT_NEAR(late, held, held * 0.05);
        else
            EXPECT_LT(late, 1e-5);
    }
}

TEST(NotesThroughHost, TheSameInputRendersTheSameSamples)
{
    // Builds a new record and loads a new plug-in on each call, so the second render cannot start
    // from state the first one left in its instance.
    auto render = [] {
        auto r = sineRecord();
        std::memset(r->oscName(0), 0, PresetRecord::kOscNameSize);
        std::strcpy(r->oscName(0), "OSC/BASIC_SAW");
        r->layer[0].filter[kFilterOn] = 1;
        // With blocks of 333 samples the notes, 100 samples apart, start at uneven offsets and
        // spread over two blocks.
        auto p = loadOrvan(333);
        // ASSERT_TRUE would not compile here, because it returns without a value and this lambda
        // returns the samples.
        EXPECT_TRUE(p);
        loadRecord(*p, *r);
        p->resume();
        // Six overlapping notes on keys 48 to 73 with velocities 60 to 110. The last note-off is
        // at 23500, so the one-second render takes in the releases as well.
        for (int k = 0; k < 6; ++k) {
            p->noteOn(100 * k, 48 + 5 * k, 60 + 10 * k);
            p->noteOff(20000 + 700 * k, 48 + 5 * k);
        }
        p->pitchBend(5000, 3000);
        p->controlChange(9000, 1, 100);
        return p->renderSeconds(1.0);
    };
    const auto a = render();
    const auto b = render();
    ASSERT_EQ(a.size(), 2u);
    // Two silent renders would also be equal, so the output must first be shown to sound.
    EXPECT_GT(peak(a[0]), 0.01);
    // Compares both channels sample by sample with no tolerance.
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace orvan::synthhost
