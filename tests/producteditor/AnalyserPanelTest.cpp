// The analysers, level lamps and info displays of the product editor, fed by the synth's own
// rendering: the built-in skin in a headless window, the built-in sound played by notes.

#include "editor/SynthEditor.h"
#include "editor/analysers/MeterDisplays.h"
#include "editor/analysers/Oscilloscope.h"
#include "editor/analysers/SpectrumView.h"
#include "engine/synth/EngineState.h"
#include "gui/NumberEdit.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/InProcessHost.h"
#include "tools/testhost/ContentFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kBlock = 512;
// 512 frames at 44100 Hz last about 11.6 ms.
constexpr uint32_t kMillisecondsPerBlock = 12; // a DAW's editor timer beside 512-frame blocks

// A global, because the clock function handed to the editor captures nothing. Time stands still
// unless a test or play() moves it, which makes the lamps' fall exact.
uint32_t gClock = 0; // the meters' clock, moved by the test

// Sets up a complete synth with its editor. The order matters: the settings and content folder
// have to exist before the synth and editor look for them, and the port factory and clock have to
// be in place before the editor opens.
struct AnalyserPanel : testing::Test {
    void SetUp() override
    {
        fs::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1); // the editor writes its settings back
        const std::string content = (config / "content").string() + "/";
        test::makeContentFolder(content); // the editor opens on its screens, with no drive search
        test::setContentPathSetting(config.string(), content);
        synth = std::make_unique<Synth>(&test::TestHost::callback);
        synth->setSampleRate(44100.0f);
        synth->setBlockSize(kBlock);
        synth->resume();
        // A raw pointer, since the synth owns the editor once it is attached.
        editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
        synth->attachEditor(editor);
        editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
        // Set again for each test, because the global keeps its value from the test before.
        gClock = 1000;
        editor->setMeterClock([] { return gClock; });
        ASSERT_TRUE(editor->open(nullptr));
    }
    void TearDown() override
    {
        // The editor is closed while the synth still exists. The pointer is dangling after the
        // next line, and the folder goes last because the editor writes its settings there.
        editor->close();
        synth.reset(); // deletes its editor
        fs::remove_all(config);
    }

    // The tests write these bytes directly: 0 chooses the page, 1 and 2 are the horizontal and
    // vertical zoom, and 4 is the filled drawing of the oscilloscope.
    int8_t* analyser() { return synth->presetRecord().bank.analyser; }
    // A missing control is recorded as a failure, but the test carries on with a null pointer.
    Control* control(const std::string& name)
    {
        Control* c = editor->findControl(name.c_str());
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // A group that was never created counts as not shown, just like one that is detached.
    bool shown(const char* group) const
    {
        GroupInstance* g = editor->layouts().findGroup(group);
        return g && g->attached;
    }

    // A velocity of 0 sends a note-off (0x80), other values a note-on (0x90), both on the first
    // channel.
    void key(int note, int velocity)
    {
        vst::VstMidiEvent event{};
        event.type = vst::kVstMidiType;
        event.byteSize = sizeof event;
        event.midiData[0] = char(velocity ? 0x90 : 0x80);
        event.midiData[1] = char(note);
        event.midiData[2] = char(velocity);
        vst::VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<vst::VstEvent*>(&event);
        synth->processEvents(&events);
    }
    // Blocks rendered as a host does, each followed by the editor's idle a timer tick later.
    void play(int blocks, bool idle = true)
    {
        for (int b = 0; b < blocks; ++b) {
            synth->processReplacing(nullptr, outputs, kBlock);
            // Without idle the sound moves on while the clock and the displays stay where they
            // are.
            if (idle) {
                gClock += kMillisecondsPerBlock;
                editor->idle();
            }
        }
    }
    float loudestLevel(const SpectrumView& view) const
    {
        float loudest = 0.0f;
        for (int32_t e = 0; e < SpectrumAnalysis::kEntries; ++e)
            loudest = std::max(loudest, view.analysis().level(e));
        return loudest;
    }

    // The process id keeps test programs that run at the same time out of each other's folders.
    const fs::path config = fs::temp_directory_path() / ("orvan-analyserpanel-" + std::to_string(::getpid()));
    test::TestHost host;
    std::unique_ptr<Synth> synth;
    SynthEditor* editor = nullptr;
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);
    // Members are initialised in the order they are declared, so the two buffers have to stand
    // above the pointers taken from them.
    float* outputs[2] = {left.data(), right.data()};
};

TEST_F(AnalyserPanel, LevelLampsLightWithTheOutputAndFallInSilence)
{
    Control* lamps[2][8];
    for (int n = 1; n <= 8; ++n) {
        lamps[0][n - 1] = control("Output.vuL" + std::to_string(n));
        lamps[1][n - 1] = control("Output.vuR" + std::to_string(n));
    }
    ASSERT_NE(lamps[1][7], nullptr);
    // Each idle lights the lamps below the meter's level at once and shows its fraction on
    // the next one; the output's level moves from block to block.
    key(60, 127);
    key(67, 127);
    int mostLit[2] = {};
    for (int block = 0; block < 30; ++block) {
        play(1);
        for (int side = 0; side < 2; ++side) {
            // Turns the meter level into a count of lamps. A level of 0.1 gives 1 - exp(-0.377),
            // about 0.314, and times 7.99 about 2.51: two lamps are full and the third shows at
            // least 0.51. The factor 7.99 instead of 8 keeps the index at 7 or below however loud
            // the output is.
            const double e = (1.0 - std::exp(-0.6 * 2.0 * std::numbers::pi * synth->meter(side))) * 7.99;
            const int lit = int(e);
            for (int n = 0; n < lit; ++n)
                ASSERT_EQ(lamps[side][n]->getValue(), 1.0f) << block << " " << side << " " << n;
            // At least, not exactly: the lamp may still be falling from a louder block before this
            // one.
            ASSERT_GE(lamps[side][lit]->getValue(), float(e - lit) - 1e-5f) << block << " " << side;
            mostLit[side] = std::max(mostLit[side], lit);
        }
    }
    // Makes sure the notes were loud enough for the loop above to have checked full lamps.
    EXPECT_GE(mostLit[0], 2);
    EXPECT_GE(mostLit[1], 2);

    // Silence: every lamp falls by 0.009 a millisecond of idle time, a full one in 112 ms.
    float before[2][8];
    for (int side = 0; side < 2; ++side)
        for (int n = 0; n < 8; ++n)
            before[side][n] = lamps[side][n]->getValue();
    synth->resetNotes(false);
    // The output dies away without an idle, so the lamps still hold the values just stored and the
    // whole fall is measured by the clock steps below.
    play(4, false);
    ASSERT_LT(synth->meter(0), 1e-5f);
    ASSERT_LT(synth->meter(1), 1e-5f);
    // 50 ms take away 0.45: a full lamp is left at 0.55, and one below 0.45 stops at zero.
    gClock += 50;
    editor->idle();
    for (int side = 0; side < 2; ++side)
        for (int n = 0; n < 8; ++n)
            EXPECT_NEAR(lamps[side][n]->getValue(), std::max(before[side][n] - 50 * 0.009f, 0.0f), 1e-3f) << side << n;
    // Together 112 ms, which take away 1.008 and so empty even a full lamp.
    gClock += 62;
    editor->idle();
    for (int side = 0; side < 2; ++side)
        for (int n = 0; n < 8; ++n)
            EXPECT_LT(lamps[side][n]->getValue(), 1e-3f) << side << " " << n;
}

TEST_F(AnalyserPanel, TheFrequencyPageFollowsItsBankByte)
{
    struct Case {
        int8_t type;
        int page;
        AnalyserPage fed;
        bool spectrumShown, oscilloscopeShown;
    };
    // The order is deliberate: the first case returns at the end, to show that a valid byte brings
    // the page and its feed back after the invalid ones.
    const Case cases[] = {
        {1, 1, AnalyserPage::Oscilloscope, false, true},
        {0, 0, AnalyserPage::Spectrum, true, false},
        {5, -1, AnalyserPage::None, false, false}, // a byte from a damaged chunk shows and feeds nothing
        {-1, -1, AnalyserPage::None, false, false},
        {1, 1, AnalyserPage::Oscilloscope, false, true},
    };
    editor->switchScreen(SynthEditor::kFrequency);
    Control* type = control("Frequency.type");
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        analyser()[0] = c.type;
        // The control's own value is not changed, so the page has to come from the byte.
        editor->onFrequencyControl("type", type);
        EXPECT_EQ(editor->frequencyPage(), c.page);
        EXPECT_EQ(synth->analyserFeed().page(), c.fed);
        EXPECT_EQ(shown("Freq_FFT"), c.spectrumShown);
        EXPECT_EQ(shown("Freq_Oscilloscope"), c.oscilloscopeShown);
    }
    // Away from the screen the feed stops, and the page control changes nothing.
    editor->switchScreen(SynthEditor::kLibrary);
    // On the frequency screen this byte would bring up the spectrum, as the second case above
    // shows.
    analyser()[0] = 0;
    editor->onFrequencyControl("TYPE", type);
    EXPECT_EQ(editor->frequencyPage(), -1);
    EXPECT_EQ(synth->analyserFeed().page(), AnalyserPage::None);
    EXPECT_FALSE(shown("Freq_FFT"));
}

TEST_F(AnalyserPanel, TheSpectrumShowsTheNoteFreezeHoldsItAndClearEmptiesIt)
{
    // Written before the screen is switched, so the spectrum is the page that opens.
    analyser()[0] = 0;
    editor->switchScreen(SynthEditor::kFrequency);
    auto* view = dynamic_cast<SpectrumView*>(editor->findControl("Freq_FFT.fft"));
    ASSERT_NE(view, nullptr);
    key(57, 127);
    // 6144 samples, three times the 2048 of the window compared below.
    play(12);
    EXPECT_GT(loudestLevel(*view), 30.0f);
    EXPECT_EQ(view->sampleRate(), 44100.0);

    // Frozen: neither the ring nor the spectrum's window moves while the note plays on.
    editor->setAnalyserFreeze(true);
    // One more block after freezing, so the values stored next are those of the frozen state.
    play(1);
    const AnalyserFeed& feed = synth->analyserFeed();
    const std::vector<float> windowed(view->analysis().windowed(), view->analysis().windowed() + 2048);
    const int32_t writeIndex = feed.writeIndex();
    // One sample stands for the ring's contents; the write index shows whether new ones were
    // added.
    const float sample = feed.ring()[100].load();
    play(10);
    EXPECT_TRUE(std::equal(windowed.begin(), windowed.end(), view->analysis().windowed()));
    EXPECT_EQ(feed.writeIndex(), writeIndex);
    EXPECT_EQ(feed.ring()[100].load(), sample);

    // Clear, still frozen: the ring is zeroed at once, the button springs back, and the next
    // block empties the spectrum for good.
    Control* clear = control("Frequency.clear");
    clear->setValue(1.0f);
    editor->onFrequencyControl("clear", clear);
    EXPECT_EQ(clear->getValue(), 0.0f);
    // Checked before another block is rendered, so the zeros come from the control handler and not
    // from the audio side.
    for (int32_t i = 0; i < AnalyserFeed::kRingSize; ++i)
        ASSERT_EQ(feed.ring()[i].load(), 0.0f) << i;
    play(6);
    // Exactly zero and not merely quiet: the note is still sounding, so anything above it would
    // mean that new input got through the freeze.
    EXPECT_EQ(loudestLevel(*view), 0.0f);

    editor->setAnalyserFreeze(false);
    // The ring was emptied, so it takes several blocks to fill the window with the note again.
    play(8);
    EXPECT_GT(loudestLevel(*view), 30.0f);

    // The frequency axis is labelled from the host's rate.
    synth->suspend();
    synth->setSampleRate(48000.0f);
    synth->resume();
    play(1);
    EXPECT_EQ(view->sampleRate(), 48000.0);
    EXPECT_EQ(view->layout().topBin, 682);
}

TEST_F(AnalyserPanel, ZoomAndWindowComeFromTheBankBytes)
{
    struct Case {
        int8_t zoomX, zoomY;
        int32_t window; // samples the oscilloscope shows
    };
    // The expected windows lie on a line from 65535 samples at zoom 0 down to 409 at 127. For 64,
    // the share 64/127 of the 65126 between them is about 32819, which leaves 32716.
    const Case cases[] = {{127, 42, 409}, {0, 127, 65535}, {64, 0, 32716}, {111, 1, 8614}};
    analyser()[0] = 1;
    editor->switchScreen(SynthEditor::kFrequency);
    auto* scope = dynamic_cast<Oscilloscope*>(editor->findControl("Freq_Oscilloscope.oscilloscope"));
    auto* spectrum = dynamic_cast<SpectrumView*>(editor->findControl("Freq_FFT.fft"));
    ASSERT_NE(scope, nullptr);
    ASSERT_NE(spectrum, nullptr);
    key(60, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.zoomX));
        analyser()[1] = c.zoomX;
        analyser()[2] = c.zoomY;
        editor->applyAnalyserZoom();
        // The factor is 1/127 as a float, which maps 0 to 127 onto 0 to 1. The comparison is
        // exact, so the test has to multiply by the same constant; dividing by 127 could differ in
        // the last bit.
        EXPECT_EQ(scope->verticalZoom(), float(c.zoomY) * 0.007874016f);
        EXPECT_EQ(spectrum->verticalZoom(), float(c.zoomY) * 0.007874016f);
        EXPECT_EQ(spectrum->horizontalZoom(), float(c.zoomX) * 0.007874016f);
        play(2);
        EXPECT_EQ(scope->window(), c.window);
    }
    // The two zoom controls each set only their own values.
    analyser()[1] = 10;
    analyser()[2] = 100;
    editor->onFrequencyControl("zoomY", control("Frequency.zoomY"));
    EXPECT_EQ(scope->verticalZoom(), 100 * 0.007874016f);
    EXPECT_EQ(spectrum->verticalZoom(), 100 * 0.007874016f);
    EXPECT_EQ(spectrum->horizontalZoom(), 111 * 0.007874016f);
    // The control sits in the oscilloscope's group, yet the spectrum's zoom follows it too.
    editor->onFrequencyControl("zoomX", control("Freq_Oscilloscope.zoomX"));
    EXPECT_EQ(spectrum->horizontalZoom(), 10 * 0.007874016f);

    // The filled byte decides how the oscilloscope draws.
    analyser()[4] = 0;
    // No handler is called for this byte; rendering a block and idling is enough for the change to
    // show.
    play(1);
    EXPECT_FALSE(scope->filled());
    analyser()[4] = 1;
    play(1);
    EXPECT_TRUE(scope->filled());
}

TEST_F(AnalyserPanel, InfoDisplaysShowLoadVoicesAndSampleMemory)
{
    editor->switchInfoDisplay(1);
    for (int note : {60, 64, 67})
        key(note, 100);
    play(4);
    // Read after the last idle with no rendering since, so the count is still the one the displays
    // were given.
    const int32_t voices = synth->activeVoices();
    // At least three, because one note may use more than one voice.
    EXPECT_GE(voices, 3);
    for (const char* name : {"Info.Voices_nedit", "Info.Voices_slider"}) {
        Control* display = control(name);
        EXPECT_EQ(display->getIntValue(), voices) << name;
        EXPECT_EQ(display->maximum(), synth->presetRecord().bank.polyphony) << name;
        EXPECT_EQ(display->getPrecision(), 0) << name;
    }
    auto* voiceText = dynamic_cast<NumberEdit*>(control("Info.Voices_nedit"));
    ASSERT_NE(voiceText, nullptr);
    EXPECT_EQ(std::string(voiceText->formatted()), std::to_string(voices));

    auto* load = dynamic_cast<NumberEdit*>(control("Info.CPU_nedit"));
    ASSERT_NE(load, nullptr);
    // The text display and the slider each limit the load to their own maximum, so the expected
    // values are cut the same way.
    const int32_t percent = std::min(loadPercent(float(synth->cpuLoad())), load->maximum());
    EXPECT_EQ(load->getIntValue(), percent);
    EXPECT_EQ(control("Info.CPU_slider")->getIntValue(), std::min(percent, control("Info.CPU_slider")->maximum()));
    EXPECT_EQ(std::string(load->formatted()), std::to_string(percent));

    // Sample memory: tenths of a mebibyte below 10 MiB, whole ones from there.
    struct Case {
        int64_t bytes;
        const char* text;
    };
    // Tenths are cut off, not rounded: 5.25 MiB shows 5.2, and one byte below 10 MiB shows 9.9.
    // 1500 MiB stops at 999.
    const Case cases[] = {{0, "0.0"},       {5 * 1048576 + 1048576 / 4, "5.2"}, {10 * 1048576 - 1, "9.9"},
                          {10 * 1048576, "10"}, {1500 * 1048576LL, "999"}};
    auto* memory = dynamic_cast<NumberEdit*>(control("Mem.mem"));
    ASSERT_NE(memory, nullptr);
    SampleSet& set = synth->engine().state().slots[2].sampleSet;
    // Only the byte count is changed, with no samples behind it, so the real value is kept and put
    // back before the synth is torn down.
    const int32_t held = set.blockBytes;
    for (const Case& c : cases) {
        // The largest case is 1572864000 bytes, which still fits a signed 32-bit number.
        set.blockBytes = int32_t(c.bytes);
        editor->updateMemoryDisplay();
        EXPECT_EQ(std::string(memory->formatted()), c.text) << c.bytes;
    }
    set.blockBytes = held;
}

} // namespace
} // namespace orvan
