/*
 * Opens the editor in a headless window and checks that what it shows follows the preset's bank
 * bytes, the stored settings and the calls made to it. The fixture builds the synth and the editor
 * but leaves the opening to the tests, since several of them first set bytes or settings that are
 * read on opening. Most checks go by which groups are attached; the last tests compare pixels from
 * screenshots. Switching to the screen already shown refreshes its sub-pages, which the tests use
 * after changing record bytes.
 */
#include "editor/SynthEditor.h"
#include "editor/views/ArpPatternView.h"
#include "editor/views/BusySpinner.h"
#include "gui/BitmapLayer.h"
#include "gui/ListDisplay.h"
#include "gui/PngReader.h"
#include "gui/TextEdit.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/testhost/InProcessHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <memory>
#include <string>

namespace orvan {
namespace {

namespace fs = std::filesystem;

// The product with its editor on the built-in skin and the standard controls, in a headless
// window.
struct ProductEditor : testing::Test {
    void SetUp() override
    {
        fs::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1); // the editor writes its settings back
        const std::string content = (config / "content").string() + "/";
        test::makeContentFolder(content);
        test::setContentPathSetting(config.string(), content);
        synth = std::make_unique<Synth>(&test::TestHost::callback);
        editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
        synth->attachEditor(editor);
        editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
    }
    void TearDown() override
    {
        // Some tests have closed the editor themselves, so this can be a second close in a row.
        editor->close();
        synth.reset(); // deletes its editor
        fs::remove_all(config);
    }
    bool shown(const char* group) const
    {
        GroupInstance* g = editor->layouts().findGroup(group);
        return g && g->attached;
    }
    // The editor's bytes in the bank: 0 is the screen, 1 the info panel, 2 the modulation page, 3
    // the insert slot, 4 the mix page and 5 whether the arpeggiator library is shown.
    int8_t* bank() { return synth->presetRecord().bank.editorState; }

    const fs::path config = fs::temp_directory_path() / ("orvan-producteditor-" + std::to_string(::getpid()));
    test::TestHost host;
    std::unique_ptr<Synth> synth;
    SynthEditor* editor = nullptr;
};

// Indexed by screen number, so the order must match the editor's screen constants. The same number
// is stored in bank byte 0.
const char* const kScreens[] = {"Library", "Modulation", "Arpeggiator", "TranceGate", "Frequency",
                                "Mix",     "Live",       "System",      "BusyStatus"};

TEST_F(ProductEditor, OpensOnTheBuiltInSkinWithTheStoredScreenAndPanels)
{
    vst::ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(rect->right, 1180); // the built-in skin's Main layout, known before the window opens
    EXPECT_EQ(rect->bottom, 640);
    // Set while the window is closed, since open picks the screen and panel from them: screen 2 is
    // the arpeggiator and info panel 3 the author.
    bank()[0] = 2;
    bank()[1] = 3;
    for (int round = 0; round < 2; ++round) { // every element is found again after a reopen
        ASSERT_TRUE(editor->open(nullptr));
        EXPECT_EQ(editor->screen(), 2);
        EXPECT_TRUE(shown("Arpeggiator"));
        EXPECT_TRUE(shown("Arpeggiator_selector"));
        for (const char* other : {"Library", "Modulation", "BusyStatus", "ModSelector"})
            EXPECT_FALSE(shown(other)) << other; // whatever the skin shows by default
        EXPECT_EQ(editor->displayPanel(), 0);
        EXPECT_TRUE(shown("Preset"));
        EXPECT_FALSE(shown("Readout"));
        EXPECT_TRUE(shown("Author"));
        EXPECT_FALSE(shown("Info"));
        EXPECT_NE(dynamic_cast<ArpPatternView*>(editor->findControl("Arpeggiator.pattern")), nullptr);
        auto* spinner = dynamic_cast<BusySpinner*>(editor->findControl("BusyStatus.busy2"));
        ASSERT_NE(spinner, nullptr);
        EXPECT_EQ(spinner->slices(), 12); // the widget's own NUM_SLICES
        editor->idle();
        editor->close();
        // A closed editor has no screen, so the next round's open has to choose it from the bank
        // again.
        EXPECT_EQ(editor->screen(), -1);
    }
}

TEST_F(ProductEditor, EachScreenShowsItsGroupAlone)
{
    ASSERT_TRUE(editor->open(nullptr));
    for (int s = 0; s < SynthEditor::kScreenCount; ++s) {
        editor->switchScreen(s);
        // All groups are checked for each screen, so one left attached by the screen before is
        // noticed too.
        for (int other = 0; other < SynthEditor::kScreenCount; ++other)
            EXPECT_EQ(shown(kScreens[other]), other == s) << "screen " << s << ", group " << kScreens[other];
    }
    editor->switchScreen(42); // a byte from a damaged chunk shows nothing
    for (const char* group : kScreens)
        EXPECT_FALSE(shown(group)) << group;
    editor->switchScreen(-1);
    EXPECT_EQ(editor->screen(), -1);
}

TEST_F(ProductEditor, SubPagesFollowTheBankAndThePreset)
{
    ASSERT_TRUE(editor->open(nullptr));
    PresetRecord& record = synth->presetRecord();

    // modulation matrix: the used slots and one empty one after them
    bank()[2] = 0;
    std::memset(record.modSlot, 0, sizeof record.modSlot);
    editor->switchScreen(SynthEditor::kModulation);
    EXPECT_TRUE(shown("Slot1.ModMatrixSlot"));
    EXPECT_FALSE(shown("Slot2.ModMatrixSlot"));
    record.modSlot[0][0] = 3;
    // Slot 4 has no source, only another byte set, and still counts as used. With 4 as the last
    // used slot, 1 to 5 show, the empty 2 and 3 among them.
    record.modSlot[3][2] = 7;
    editor->switchScreen(SynthEditor::kModulation);
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(shown(("Slot" + std::to_string(n) + ".ModMatrixSlot").c_str()), n <= 5) << n;
    EXPECT_FALSE(shown("LFO1.UserLFO"));
    bank()[2] = 1; // the LFO page: synced or free by the LFO's own byte
    // Byte 2 picks the group: 1 the synced one, 0 the free one. The two LFOs differ here to show
    // that each goes by its own byte.
    record.globalLfo[0][2] = 1;
    record.globalLfo[1][2] = 0;
    editor->switchScreen(SynthEditor::kModulation);
    EXPECT_FALSE(shown("Slot1.ModMatrixSlot"));
    EXPECT_TRUE(shown("LFO1.UserLFO_Synced"));
    EXPECT_FALSE(shown("LFO1.UserLFO_Free"));
    EXPECT_TRUE(shown("LFO2.UserLFO_Free"));

    // arpeggiator: library beside a narrow pattern, or the extended settings
    Control* pattern = editor->findControl("Arpeggiator.pattern");
    ASSERT_NE(pattern, nullptr);
    // The same pattern control has to change its width with the page, from 134 beside the library
    // to 288 without it.
    for (int8_t library : {1, 0}) {
        bank()[5] = library;
        editor->switchScreen(SynthEditor::kArpeggiator);
        EXPECT_EQ(shown("Arpeggiator_lib"), library != 0);
        EXPECT_EQ(shown("Arpeggiator_ext"), library == 0);
        Rect size;
        pattern->getViewSize(size);
        EXPECT_EQ(size.width(), library ? 134 : 288);
    }

    // frequency: the analyser page, and the feed stops when the screen is left
    record.bank.analyser[0] = 1;
    editor->switchScreen(SynthEditor::kFrequency);
    EXPECT_EQ(editor->frequencyPage(), 1);
    EXPECT_TRUE(shown("Freq_Oscilloscope"));
    EXPECT_FALSE(shown("Freq_FFT"));
    EXPECT_EQ(synth->analyserFeed().page(), AnalyserPage::Oscilloscope);
    editor->switchScreen(SynthEditor::kLibrary);
    EXPECT_EQ(editor->frequencyPage(), -1);
    EXPECT_FALSE(shown("Freq_Oscilloscope"));
    EXPECT_EQ(synth->analyserFeed().page(), AnalyserPage::None);

    // mix: the current slot's frame and its effect type's panel; oscillator rows by octave-up
    bank()[3] = 1;
    bank()[4] = 0;
    // Bank byte 3 counts slots from 0, so 1 is the second insert, whose groups start with IFX2.
    // Effect type 10 is the compressor.
    record.masterInsert[1].header[1] = 10;
    // Passed as an argument, the name keeps its percent sign; as the format it would not.
    std::snprintf(record.masterInsert[1].name, sizeof record.masterInsert[1].name, "%s", "Glue 100%");
    // Seven characters and the closing null. An oscillator with a name gets a row; the first one,
    // whose name is emptied below, gets none.
    std::memcpy(record.oscName(2), "ROM/Set", 8);
    // Byte 56 swaps the third oscillator's row for the octave-up one, so just one of its two
    // groups may be shown.
    record.osc[2][56] = 1;
    record.oscName(0)[0] = 0;
    editor->switchScreen(SynthEditor::kMix);
    auto* slotName = dynamic_cast<TextEdit*>(editor->findControl("IFX_lib.Name"));
    ASSERT_NE(slotName, nullptr);
    char text[64];
    EXPECT_STREQ(slotName->getText(text, sizeof text), "Glue 100%"); // the current slot's name
    // The single name field is bound to the current slot's own buffer in the record, so it has to
    // be bound anew when the slot changes.
    EXPECT_EQ(slotName->getBoundVariable(), record.masterInsert[1].name);
    EXPECT_TRUE(shown("IFX2.InsertFX"));
    EXPECT_TRUE(shown("IFX2.IFX_Compressor"));
    EXPECT_FALSE(shown("IFX1.InsertFX"));
    EXPECT_TRUE(shown("FeaturesOsc"));
    EXPECT_TRUE(shown("Slot3.OscMatrixSlot_1UP"));
    EXPECT_FALSE(shown("Slot3.OscMatrixSlot"));
    EXPECT_FALSE(shown("Slot1.OscMatrixSlot"));
    record.masterInsert[1].header[1] = 99; // an unknown type shows only the frame
    // Mix page 1 shows the output equaliser in place of the oscillator rows, while the insert's
    // frame stays on both pages.
    bank()[4] = 1;
    editor->switchScreen(SynthEditor::kMix);
    EXPECT_TRUE(shown("IFX2.InsertFX"));
    EXPECT_FALSE(shown("IFX2.IFX_Compressor"));
    EXPECT_TRUE(shown("OutputEQ"));
    EXPECT_FALSE(shown("Slot3.OscMatrixSlot_1UP"));
    // The sub-page groups are attached apart from the screen's own group, so leaving the screen
    // has to take them down as well.
    editor->switchScreen(SynthEditor::kLibrary);
    EXPECT_FALSE(shown("IFX2.InsertFX"));
    EXPECT_FALSE(shown("OutputEQ"));
}

TEST_F(ProductEditor, TheScreenSelectorSwitchesAndStoresTheScreen)
{
    ASSERT_TRUE(editor->open(nullptr));
    GroupInstance* selector = editor->layouts().findGroup("ScreenSelector");
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(selector->mutual);
    // The members stand in screen order, so the index is the screen number, and index 7 below
    // needs at least eight of them.
    ASSERT_GE(selector->widgets.size(), size_t(8));
    for (int s : {4, 7, 0}) {
        Control* member = selector->widgets[size_t(s)]->control.get();
        ASSERT_NE(member, nullptr);
        // No value is set first: the member that sends the notification is enough to tell which
        // screen is meant.
        member->listener()->valueChanged(member);
        EXPECT_EQ(editor->screen(), s);
        EXPECT_EQ(bank()[0], s);
        EXPECT_TRUE(shown(kScreens[s]));
        EXPECT_EQ(selector->selected, selector->widgets[size_t(s)].get());
    }
}

TEST_F(ProductEditor, ContrastOverlaysAndLayouts)
{
    // Set before the opening, which brings the overlays in line with the module bytes: 2 shows the
    // overlay at 0.75, 1 leaves it invisible.
    synth->presetRecord().bank.moduleBytes[kModuleReverb] = 2;
    synth->presetRecord().bank.moduleBytes[kModuleMasterDelay] = 1; // locked, not bypassed
    ASSERT_TRUE(editor->open(nullptr));
    LayerEntry* screen = editor->layouts().findLayer("Screen");
    ASSERT_NE(screen, nullptr);
    EXPECT_NEAR(screen->layer->opacity(), 0.15f, 1e-6f); // the default contrast of 80
    // More contrast makes the layer over the screen more transparent: 80 gives an opacity of 0.15
    // and 100 gives 0.
    editor->setContrast(100);
    editor->applyContrast();
    EXPECT_NEAR(screen->layer->opacity(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(editor->findControl("Reverb.disabled")->bitmapAlpha(), 0.75f);
    EXPECT_FLOAT_EQ(editor->findControl("Delay.disabled")->bitmapAlpha(), 0.0f);

    ASSERT_TRUE(editor->switchLayoutByName("backside"));
    EXPECT_EQ(editor->layouts().currentLayout(), 1);
    EXPECT_TRUE(shown("Backside"));
    ASSERT_TRUE(editor->switchLayoutByName("Main"));
    EXPECT_EQ(editor->layouts().currentLayout(), 0);
    // An unknown layout name is reported by the return value.
    EXPECT_FALSE(editor->switchLayoutByName("Nowhere"));
}

TEST_F(ProductEditor, AudioThreadCallsWaitForIdle)
{
    ASSERT_TRUE(editor->open(nullptr));
    Control* lamp = editor->findControl("MIDI.receiveLED");
    ASSERT_NE(lamp, nullptr);
    // Of several calls between two idle steps only the latest value counts, whatever its channel,
    // so the 0.0 of channel 9 leaves no trace on the lamp.
    editor->setMidiActivity(3, 1.0f);
    editor->setMidiActivity(9, 0.0f); // the last channel's call wins
    editor->setMidiActivity(5, 1.0f);
    EXPECT_EQ(lamp->getValue(), 0.0f);
    editor->idle();
    EXPECT_EQ(lamp->getValue(), 1.0f);
    editor->setMidiActivity(0, 0.0f);
    editor->idle();
    EXPECT_EQ(lamp->getValue(), 0.0f);
}

TEST_F(ProductEditor, ListsScrollByTheStoredPageSpeed)
{
    ASSERT_TRUE(editor->open(nullptr));
    auto* presets = dynamic_cast<ListDisplay*>(editor->findControl("Library.Preset"));
    ASSERT_NE(presets, nullptr);
    EXPECT_FLOAT_EQ(presets->scrollSpeed(), 0.2f); // the default speed 1
    editor->close();
    // Written while the editor is closed, because the speed is read on opening. Speed 1 gives the
    // list 0.2 and speed 4 gives 0.5. The list is looked up again afterwards, since the first
    // pointer belongs to the earlier opening.
    synth->writeIntSetting("pageScrollSpeed", 4);
    ASSERT_TRUE(editor->open(nullptr));
    presets = dynamic_cast<ListDisplay*>(editor->findControl("Library.Preset"));
    ASSERT_NE(presets, nullptr);
    EXPECT_FLOAT_EQ(presets->scrollSpeed(), 0.5f);
    EXPECT_EQ(editor->settings().pageScrollSpeed, 4);
}

TEST_F(ProductEditor, TextsAreShownAsTheyStand)
{
    ASSERT_TRUE(editor->open(nullptr));
    auto* readout = dynamic_cast<TextEdit*>(editor->findControl("Readout.readout"));
    auto* name = dynamic_cast<TextEdit*>(editor->findControl("Preset.Name"));
    ASSERT_NE(readout, nullptr);
    ASSERT_NE(name, nullptr);
    char text[64];

    // The text also brings up the Readout panel in place of Preset, and null brings Preset back.
    editor->showMouseOverText("Cutoff %s %n 100%");
    EXPECT_STREQ(readout->getText(text, sizeof text), "Cutoff %s %n 100%");
    EXPECT_EQ(editor->displayPanel(), 1);
    EXPECT_TRUE(shown("Readout"));
    EXPECT_FALSE(shown("Preset"));
    editor->showMouseOverText(nullptr);
    EXPECT_EQ(editor->displayPanel(), 0);
    EXPECT_TRUE(shown("Preset"));

    editor->setPresetNameText("Pad %d%%");
    editor->idle(); // the host may name the program on its own thread: idle shows it
    // Used as a format, the text would lose one of its two closing percent signs, so both must
    // still be there.
    EXPECT_STREQ(name->getText(text, sizeof text), "Pad %d%%");
}

// What the editor's window would show: the drawn pixels, read back from a screenshot.
std::string shownPixels(SynthEditor& editor, const fs::path& file)
{
    // A screenshot that cannot be saved or decoded gives an empty string. Two of those would be
    // equal, so the tests also assert that a picture is not empty.
    if (!editor.saveScreenshot(file.c_str()))
        return {};
    std::ifstream in(file, std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PngImage image;
    if (!readPng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image))
        return {};
    // Four bytes for each pixel, held in a string so that two pictures can be compared as values.
    return std::string(reinterpret_cast<const char*>(image.pixels.get()), size_t(image.width) * size_t(image.height) * 4);
}

TEST_F(ProductEditor, ADisplayPanelIsDrawnAsItIsSwitched)
{
    ASSERT_TRUE(editor->open(nullptr));
    // Finishes what the opening left to draw, so that the first two pictures differ by the panel
    // switch alone.
    editor->idle();
    const fs::path shot = config / "shot.png";
    const std::string before = shownPixels(*editor, shot);
    editor->switchDisplayPanel(1); // "Readout" in the place of "Preset", before any idle
    const std::string switched = shownPixels(*editor, shot);
    editor->idle();
    const std::string idled = shownPixels(*editor, shot);
    ASSERT_FALSE(before.empty());
    EXPECT_NE(switched, before);
    EXPECT_EQ(switched, idled); // nothing of the switch was left for the idle step
}

// A screen the user switches to is drawn whole: what the hidden screen showed does not stay
// where the new one has no control, so the window equals one opened on that screen.
TEST_F(ProductEditor, ASwitchedScreenLooksAsIfOpenedOnIt)
{
    const fs::path shot = config / "shot.png";
    // Both rounds start from the Library screen, whose controls are what could stay behind in the
    // new screen's gaps.
    for (int screen : {int(SynthEditor::kMix), int(SynthEditor::kFrequency)}) {
        SCOPED_TRACE(kScreens[screen]);
        bank()[0] = SynthEditor::kLibrary;
        ASSERT_TRUE(editor->open(nullptr));
        editor->idle();
        bank()[0] = int8_t(screen); // as the screen selector stores it
        editor->updateControls(true);
        editor->switchScreen(screen);
        editor->idle();
        const std::string switched = shownPixels(*editor, shot);
        editor->close();
        // Stored while the editor is closed, so the second picture comes from opening on the
        // screen and not from switching to it.
        bank()[0] = int8_t(screen);
        ASSERT_TRUE(editor->open(nullptr));
        editor->idle();
        const std::string opened = shownPixels(*editor, shot);
        editor->close();
        ASSERT_FALSE(opened.empty());
        // A failed EXPECT_EQ would print both pixel strings; this one prints only the condition.
        EXPECT_TRUE(switched == opened);
    }
}

} // namespace
} // namespace orvan
