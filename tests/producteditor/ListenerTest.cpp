/*
 * Sends changes of the editor's controls through their listener and checks what reaches the preset
 * record, the stored settings, the host's automation list and the visible groups. The fixture
 * opens a real editor on a temporary configuration folder; a test prepares record bytes, changes a
 * control, and reads the result straight after, with no idle step between. Each test gets a fresh
 * synth and editor, while the rows of one table share theirs. Skin switching builds on the same
 * fixture and adds catalog entries and a message box that records its calls.
 */
#include "content/Catalog.h"
#include "content/ContentInfo.h"
#include "editor/SynthEditor.h"
#include "editor/views/ArpPatternView.h"
#include "editor/views/FeatureMatrixView.h"
#include "editor/views/GatePatternView.h"
#include "gui/DropList.h"
#include "gui/ListDisplay.h"
#include "gui/TextEdit.h"
#include "platform/HeadlessMessageBox.h"
#include "platform/window/HeadlessWindowPort.h"
#include "plugin/Synth.h"
#include "tools/testhost/ContentFolder.h"
#include "tools/testhost/InProcessHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace orvan {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kByte = BindType::int8;

// The product with its editor open on the built-in skin in a headless window, on a content
// folder of its own (without one it opens on the content search's busy screen).
struct Listener : testing::Test {
    void SetUp() override
    {
        // The folder and XDG_CONFIG_HOME have to be in place before the Synth is built, so that
        // settings are read from and written to this test's folder and not the user's.
        fs::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const std::string content = (config / "content").string() + "/";
        test::makeContentFolder(content);
        ASSERT_TRUE(test::setContentPathSetting(config.string(), content));
        synth = std::make_unique<Synth>(&test::TestHost::callback);
        editor = new SynthEditor(synth.get(), synth->parameterNames(), synth->skinPath());
        // The synth deletes the editor when it goes, which is why the fixture keeps only a raw
        // pointer to it.
        synth->attachEditor(editor);
        // Set before open, which takes its window from this factory; the headless port needs no
        // display, so open can be given a null parent.
        editor->setPortFactory([](void*, int32_t w, int32_t h) { return std::make_unique<HeadlessWindowPort>(w, h); });
        ASSERT_TRUE(editor->open(nullptr));
        ASSERT_NE(editor->screen(), SynthEditor::kBusyStatus);
        // Reports made while opening are dropped, so the counts in the tests cover only their own
        // changes.
        host.automation.clear();
    }
    void TearDown() override
    {
        // The presenter may point at a box inside the derived fixture, so it is unset before that
        // member is destroyed.
        setMessageBoxPresenter(nullptr);
        editor->close();
        synth.reset();
        fs::remove_all(config);
    }
    PresetRecord& record() { return synth->presetRecord(); }
    // The failure for an unknown name is not fatal and null is returned; change() then skips its
    // call.
    Control* control(const char* name)
    {
        Control* c = editor->findControl(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // What a control does when the user changes it: it takes the value and tells the listener,
    // which stores it in the control's bound field of the record.
    void change(const char* name, float value)
    {
        if (Control* c = control(name)) {
            c->setValue(value);
            changeTo(c);
        }
    }
    void changeTo(Control* c) { c->listener()->valueChanged(c); }
    bool shown(const char* group) const
    {
        GroupInstance* g = editor->layouts().findGroup(group);
        return g && g->attached;
    }

    const fs::path config = fs::temp_directory_path() / ("orvan-listener-" + std::to_string(::getpid()));
    test::TestHost host;
    std::unique_ptr<Synth> synth;
    SynthEditor* editor = nullptr;
};

// One table row: before sets the starting state, the control takes the value and notifies its
// listener, then check looks at the outcome. All rows work on the same record and editor, so what
// one row leaves behind is still there for the next.
struct RowCase {
    const char* control;
    float value;
    std::function<void(PresetRecord&, SynthEditor&)> before;
    std::function<void(const PresetRecord&, const SynthEditor&)> check;
};

// The toggle and advance controls are buttons: value 1 means pressed, and the new state comes from
// the old one, not from the value. With 1 in ampModifier[0] a press stores 0, and a press on the
// last delay type, 3, wraps to 0.
TEST_F(Listener, RowsWriteTheirBytesAndSwitchTheirPages)
{
    const RowCase cases[] = {
        {"FilterModifier.enabledToggle", 1.0f, [](PresetRecord& r, SynthEditor&) { r.filterModifier[0] = 0; },
         [](const PresetRecord& r, const SynthEditor&) { EXPECT_EQ(r.filterModifier[0], 1); }},
        {"AmpModifier.enabledToggle", 1.0f, [](PresetRecord& r, SynthEditor&) { r.ampModifier[0] = 1; },
         [](const PresetRecord& r, const SynthEditor&) { EXPECT_EQ(r.ampModifier[0], 0); }},
        {"Reverb.enabledToggle", 1.0f, [](PresetRecord& r, SynthEditor&) { r.reverb[0] = 0; },
         [](const PresetRecord& r, const SynthEditor&) { EXPECT_EQ(r.reverb[0], 1); }},
        // a released button does not toggle again
        {"Delay.enabledToggle", 0.0f, [](PresetRecord& r, SynthEditor&) { r.masterDelay[0] = 1; },
         [](const PresetRecord& r, const SynthEditor&) { EXPECT_EQ(r.masterDelay[0], 1); }},
        {"Delay.typeAdvance", 1.0f, [](PresetRecord& r, SynthEditor&) { r.masterDelay[1] = 3; },
         [](const PresetRecord& r, const SynthEditor&) { EXPECT_EQ(r.masterDelay[1], 0); }},
        // type 3, slope 2 (byte 11): the slope wraps to 0, stored as 9
        {"Filter.slopeAdvance", 1.0f,
         [](PresetRecord& r, SynthEditor& e) {
             // The byte packs both parts as type x 3 + slope, here 3 x 3 + 2 = 11. The editor's
             // own type and slope variables are set along with it, so that they agree before the
             // press.
             r.masterFilter[1] = 11;
             *e.filterTypeVariable() = 3;
             *e.filterSlopeVariable() = 2;
         },
         [](const PresetRecord& r, const SynthEditor&) { EXPECT_EQ(r.masterFilter[1], 9); }},
        {"FilterType.HP", 1.0f,
         [](PresetRecord& r, SynthEditor& e) {
             // Type 0 with slope 1 gives byte 1. Choosing HP changes the type only, so the slope
             // has to come through.
             r.masterFilter[1] = 1;
             *e.filterTypeVariable() = 0;
             *e.filterSlopeVariable() = 1;
         },
         [](const PresetRecord& r, const SynthEditor& e) {
             EXPECT_EQ(r.masterFilter[1], 7); // HP x 3 + slope 1
             EXPECT_EQ(const_cast<SynthEditor&>(e).findControl("Filter.type")->getIntValue(), 2);
         }},
        {"Info.switchToMem", 1.0f, [](PresetRecord& r, SynthEditor&) { r.bank.editorState[1] = 0; },
         [](const PresetRecord& r, const SynthEditor& e) {
             EXPECT_EQ(r.bank.editorState[1], 2);
             EXPECT_EQ(e.infoDisplay(), 2);
         }},
        {"Reverb.context", 0.0f, [](PresetRecord& r, SynthEditor&) { r.bank.moduleBytes[kModuleReverb] = 2; },
         [](const PresetRecord&, const SynthEditor& e) {
             EXPECT_FLOAT_EQ(const_cast<SynthEditor&>(e).findControl("Reverb.disabled")->bitmapAlpha(), 0.75f);
         }},
        {"Library.cycleFontSize", 1.0f, [](PresetRecord&, SynthEditor&) {},
         [](const PresetRecord&, const SynthEditor& e) { EXPECT_EQ(e.settings().fontSize, 1); }},
        {"ScreenSelector.Frequency", 1.0f, [](PresetRecord& r, SynthEditor&) { r.bank.analyser[0] = 1; },
         [](const PresetRecord& r, const SynthEditor& e) {
             // The button's screen number, 4, is stored, and the page comes from the analyser byte
             // set before the press: 1 opens the oscilloscope.
             EXPECT_EQ(r.bank.editorState[0], 4);
             EXPECT_EQ(e.screen(), SynthEditor::kFrequency);
             EXPECT_EQ(e.frequencyPage(), 1);
         }},
        // the spectrum shown, the user picks the oscilloscope: its byte, then its page
        {"Frequency.type", 1.0f,
         [](PresetRecord& r, SynthEditor& e) {
             // The row above left the frequency screen on page 1. Switching to the same screen
             // again rereads the byte, so this row starts from page 0 and the move to 1 can be
             // seen.
             r.bank.analyser[0] = 0;
             e.switchScreen(SynthEditor::kFrequency);
             ASSERT_EQ(e.frequencyPage(), 0);
         },
         [](const PresetRecord& r, const SynthEditor& e) {
             EXPECT_EQ(r.bank.analyser[0], 1);
             EXPECT_EQ(e.frequencyPage(), 1);
         }},
        // the edited name, cut to a program name's 23 characters and kept literally
        {"Preset.Name", 0.0f,
         [](PresetRecord&, SynthEditor& e) {
             // Taken literally, %s and %n count as two characters each, so the first 23 end in the
             // middle of "tail" and the rest is dropped.
             dynamic_cast<TextEdit*>(e.findControl("Preset.Name"))->setTextLiteral("Pad %s%n with a long tail of words");
         },
         [](const PresetRecord& r, const SynthEditor&) { EXPECT_STREQ(r.prop.name, "Pad %s%n with a long ta"); }},
        {"Library.Category", 0.0f, [](PresetRecord& r, SynthEditor&) { std::strcpy(r.bank.loadedCategory, "Bass"); },
         [](const PresetRecord& r, const SynthEditor&) { EXPECT_STREQ(r.bank.loadedCategory, ""); }},
        {"FXSelector.Insert2", 1.0f,
         [](PresetRecord& r, SynthEditor& e) {
             // The effect panels belong to the Mix screen, so it has to be up first. Effect type 2
             // is the phaser.
             e.switchScreen(SynthEditor::kMix);
             r.masterInsert[1].header[1] = 2;
         },
         [](const PresetRecord& r, const SynthEditor& e) {
             // The stored slot counts from 0 and the group names from 1, so Insert2 is stored as 1
             // and shown as IFX2.
             EXPECT_EQ(r.bank.editorState[3], 1);
             GroupInstance* phaser = const_cast<SynthEditor&>(e).layouts().findGroup("IFX2.IFX_Phaser");
             EXPECT_TRUE(phaser && phaser->attached);
         }},
    };
    // The checks run inside lambdas, so the trace adds the control's name to a failure. A fatal
    // assertion in before or check leaves only that lambda, not the test.
    for (const RowCase& row : cases) {
        SCOPED_TRACE(row.control);
        row.before(record(), *editor);
        change(row.control, row.value);
        row.check(record(), *editor);
    }
    // The font size must be in the stored settings too. The start value and the fallback are both
    // -1, so a setting that was not written cannot pass for 1.
    int32_t stored = -1;
    synth->readIntSetting("fontSize", stored, -1);
    EXPECT_EQ(stored, 1);
}

TEST_F(Listener, AdvancesCycleBackToWhereTheyStarted)
{
    record().reverb[1] = 1;
    for (int press = 1; press <= 3; ++press) {
        change("Reverb.typeAdvance", 1.0f);
        // From 1 the reverb type goes to 2, then wraps to 0, then is back at 1. The type control
        // has to show each new value as well.
        EXPECT_EQ(record().reverb[1], press == 3 ? 1 : (1 + press) % 3) << press;
        EXPECT_EQ(control("Reverb.type")->getIntValue(), record().reverb[1]);
    }
    record().masterFilter[1] = 4; // type 1, slope 1
    *editor->filterTypeVariable() = 1;
    *editor->filterSlopeVariable() = 1;
    // Only the type moves, so the byte goes up in steps of 3 while slope 1 stays: 2 x 3 + 1 = 7, 3
    // x 3 + 1 = 10, then type 0 gives 1 and type 1 gives 4.
    const int8_t expected[] = {7, 10, 1, 4};
    for (int press = 0; press < 4; ++press) {
        change("Filter.typeAdvance", 1.0f);
        EXPECT_EQ(record().masterFilter[1], expected[press]) << press;
    }
    GroupInstance* types = editor->layouts().findGroup("FilterType");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->selected, types->widgets[1].get()); // the radio group shows the type too
}

TEST_F(Listener, PatternsAndTheFeatureMatrixGoIntoTheRecord)
{
    auto* arp = dynamic_cast<ArpPatternView*>(control("Arpeggiator.pattern"));
    auto* gate = dynamic_cast<GatePatternView*>(control("TranceGate.pattern"));
    auto* matrix = dynamic_cast<FeatureMatrixView*>(control("FeaturesOsc.featureMatrix"));
    ASSERT_TRUE(arp && gate && matrix);

    // Each group of four bytes starts with its own number and ends in 100, from 1, 0, 0, 100 up to
    // 32, 0, 0, 100. A copy that is shifted, cut short or reordered therefore differs.
    uint8_t steps[128];
    for (int i = 0; i < 128; ++i)
        steps[i] = uint8_t(i % 4 == 0 ? i / 4 + 1 : i % 4 == 3 ? 100 : 0);
    arp->setPatternLength(32);
    arp->setPattern(steps);
    arp->setLoopStart(5);
    changeTo(arp);
    // The 128 step bytes take up 42 to 169 of the arpeggiator block; the loop start is a single
    // byte at 171.
    EXPECT_EQ(std::memcmp(record().arpeggiator + 42, steps, sizeof steps), 0);
    EXPECT_EQ(record().arpeggiator[171], 5);

    // The two masks have no byte value in common, so swapped sides or reordered bytes show up in
    // the comparison.
    const uint8_t left[4] = {0x0F, 0xF0, 0x01, 0x80}, right[4] = {0xAA, 0x55, 0x00, 0xFF};
    gate->setMasks(left, right);
    changeTo(gate);
    EXPECT_EQ(std::memcmp(record().tranceGate + 41, left, 4), 0);
    EXPECT_EQ(std::memcmp(record().tranceGate + 45, right, 4), 0);

    uint8_t selection[28];
    for (int i = 0; i < 28; ++i)
        selection[i] = uint8_t(i % 3 == 0);
    matrix->setSelection(selection);
    changeTo(matrix);
    EXPECT_EQ(std::memcmp(record().featureMatrix, selection, sizeof selection), 0);

    // the views follow the bytes their settings' controls edit; the number field beside the
    // slider shows the new length too
    record().arpeggiator[38] = 16;
    Control* length = control("Arpeggiator.length_slider");
    ASSERT_NE(length, nullptr);
    // The view was given 32 steps above and the byte was just set to 16, so a count of 12 can only
    // come from this slider.
    length->setIntValue(12);
    changeTo(length);
    EXPECT_EQ(record().arpeggiator[38], 12);
    EXPECT_EQ(arp->stepCount(), 12);
    EXPECT_EQ(control("Arpeggiator.length_nedit")->getIntValue(), 12);
}

TEST_F(Listener, TheTenthModulationSlotRefreshesLikeTheOthers)
{
    record().bank.editorState[2] = 0; // the matrix page
    // A zeroed slot counts as unused, and one empty slot is shown after the last used one, so only
    // slot 1 is up at the start.
    std::memset(record().modSlot, 0, sizeof record().modSlot);
    editor->switchScreen(SynthEditor::kModulation);
    ASSERT_FALSE(shown("Slot2.ModMatrixSlot"));
    const auto source = [](int slot) { return "Slot" + std::to_string(slot) + ".ModMatrixSlot.src"; };
    for (int slot : {1, 10}) {
        SCOPED_TRACE(slot);
        // the built-in skin lists no sources: this slot's list gets two, as a skin's lists do
        auto* list = dynamic_cast<DropList*>(control(source(slot).c_str()));
        ASSERT_NE(list, nullptr);
        // With two entries the values 0 and 1 select the first and the second, and the chosen
        // index is what the record stores as the source.
        list->setEntries("None|LFO 1", -1);
        record().modSlot[1][0] = 4; // slot 2 gets a source: slots 1 to 3 show
        change(source(slot).c_str(), 0.0f); // this slot's source "None"
        // This slot's own byte stays 0, while the visible rows depend on slot 2, which was written
        // straight into the record. The notification therefore has to count all slots again, not
        // just look at its own.
        EXPECT_EQ(record().modSlot[slot - 1][0], 0);
        EXPECT_TRUE(shown("Slot3.ModMatrixSlot"));
        EXPECT_FALSE(shown("Slot4.ModMatrixSlot"));
        record().modSlot[1][0] = 0; // and back: only slot 1
        change(source(slot).c_str(), 0.0f);
        EXPECT_FALSE(shown("Slot2.ModMatrixSlot"));
    }
    // the chosen source is in the record before the slots are counted: all ten show
    change(source(10).c_str(), 1.0f);
    // Slot 10 is the last, so no empty one follows it. Counted before the store, all slots would
    // still look unused and only slot 1 would show.
    EXPECT_EQ(record().modSlot[9][0], 1);
    EXPECT_TRUE(shown("Slot10.ModMatrixSlot"));
}

TEST_F(Listener, HostParametersAreReportedOncePerChange)
{
    record().masterFilter[0] = 1;
    // The button is not the parameter itself: it flips the byte from 1 to 0, and the host gets the
    // parameter's index with the new state 0.0, not the button's 1.0.
    change("Filter.enabledToggle", 1.0f);
    EXPECT_EQ(record().masterFilter[0], 0);
    ASSERT_EQ(host.automation.size(), 1u); // the toggle reports "Filter.enabled"
    EXPECT_EQ(host.automation[0].first, synth->findParameter("Filter.enabled"));
    EXPECT_EQ(host.automation[0].second, 0.0f);

    host.automation.clear();
    const int32_t mix = synth->findParameter("Delay.mix");
    Control* knob = control("Delay.mix");
    ASSERT_NE(knob, nullptr);
    // The tag is the parameter's index, which ties the knob to the parameter it reports.
    ASSERT_EQ(knob->getTag(), mix);
    for (float value : {0.25f, 0.5f, 1.0f}) {
        change("Delay.mix", value);
        // Parameter, knob and record must agree after each step. The byte holds the number in the
        // knob's own range, so it is compared with the integer value and not with the 0 to 1
        // value.
        EXPECT_FLOAT_EQ(synth->getParameter(mix), knob->getValue());
        EXPECT_EQ(record().masterDelay[2], knob->getIntValue());
    }
    ASSERT_EQ(host.automation.size(), 3u);
    EXPECT_EQ(host.automation[2].first, mix);
    EXPECT_FLOAT_EQ(host.automation[2].second, 1.0f);

    host.automation.clear();
    change("Delay.typeAdvance", 1.0f); // no host parameter
    EXPECT_TRUE(host.automation.empty());
}

// Every control of a host parameter stores the value it shows: the byte it writes and the byte
// the parameter writes after it are one (a control's range that differs from its parameter's
// would leave the knob showing one number and the record holding another).
TEST_F(Listener, EveryHostParameterControlStoresTheValueItShows)
{
    // Counts the controls really tested. Names without a control are skipped, so without the
    // minimum at the end a skin that had none of them would pass.
    int checked = 0;
    for (int32_t tag = 0; synth->parameterNames()[tag]; ++tag) {
        Control* c = editor->findControl(synth->parameterNames()[tag]);
        if (!c)
            continue; // the parameters only the host sees
        SCOPED_TRACE(synth->parameterNames()[tag]);
        ASSERT_EQ(c->getTag(), tag);
        // Has to hold before the bound variable is read through an int8_t pointer below.
        ASSERT_EQ(c->boundType(), kByte);
        for (float value : {0.3f, 0.8f}) {
            change(synth->parameterNames()[tag], value);
            EXPECT_EQ(*static_cast<const int8_t*>(c->getBoundVariable()), c->getIntValue()) << value;
            // A whole number can lie up to half a step from the value asked for, so that is the
            // tolerance: for a range of 100 steps it is 0.005.
            EXPECT_NEAR(synth->getParameter(tag), c->getValue(), 0.5f / float(c->maximum() - c->minimum())) << value;
        }
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

TEST_F(Listener, TheBackSideWritesItsSettings)
{
    change("About.About", 1.0f);
    EXPECT_EQ(control("About.About")->getValue(), 0.0f);
    ASSERT_TRUE(shown("Backside"));
    Control* overwrite = control("Backside.warnings.Overwrite");
    Control* speed = control("Backside.pageSpeed");
    ASSERT_TRUE(overwrite && speed);
    EXPECT_EQ(overwrite->getValue(), 1.0f); // bound to the editor's setting, default on

    change("Backside.warnings.Overwrite", 0.0f);
    change("Backside.ExportQuality", 1.0f);
    speed->setIntValue(4);
    changeTo(speed);
    EXPECT_FALSE(editor->settings().warningsOverwrite);
    EXPECT_TRUE(synth->exportUltraQuality());
    // The start values and the fallbacks differ from what is expected, so only settings that were
    // really stored can pass.
    bool warn = true, ultra = false;
    int32_t pageSpeed = 0;
    synth->readBoolSetting("warningsOverwrite", warn, true);
    synth->readBoolSetting("exportUltraQuality", ultra, false);
    synth->readIntSetting("pageScrollSpeed", pageSpeed, 0);
    EXPECT_FALSE(warn);
    EXPECT_TRUE(ultra);
    EXPECT_EQ(pageSpeed, 4);

    change("About.About", 1.0f); // the back side's own rows only: its About button does nothing
    EXPECT_TRUE(shown("Backside"));

    change("Backside.Return", 1.0f);
    EXPECT_EQ(editor->layouts().currentLayout(), 0);
    EXPECT_FALSE(shown("Backside"));
}

// The skin drop list lists installed skins by name; a skin may ask for a newer program.
struct SkinSwitch : Listener {
    void SetUp() override
    {
        Listener::SetUp();
        // The second field is the version the skin needs: 3.0.1 is too new for the program, 2.2.0
        // is not. Underscores stand for the spaces in the names that go into the catalog next.
        for (const char* info : {"9301 3.0.1 Newer_Skin Someone Needs_more\n", "9302 2.2.0 Other_Skin Someone Fits\n"}) {
            ASSERT_NE(parseContentInfo(info, int32_t(std::strlen(info))), nullptr);
        }
        for (const char* name : {"Newer Skin", "Other Skin"})
            skinCatalog().add(name, nullptr, nullptr, kCatalogFolder);
        list = dynamic_cast<DropList*>(control("System.Skin"));
        ASSERT_NE(list, nullptr);
        // Refilled by hand, so that the list holds the current skin, both catalog skins, one
        // written as a path and one the catalog lacks.
        list->removeAll();
        for (const char* item : {"Ilsom 2", "Newer Skin", "Other Skin", "Skins/Other Skin", "Unlisted"})
            list->insertItem(item, list->itemCount());
        setMessageBoxPresenter(&box);
    }
    void choose(const char* item)
    {
        // With true the found item also becomes the selection, which the listener then acts on.
        list->findItem(item, true);
        changeTo(list);
    }
    std::string selected()
    {
        char text[DropList::kItemBytes];
        list->getSelected(text, true);
        return text;
    }
    void setSkinText(const char* key, const char* text)
    {
        // The text is replaced in every string list that has the key, so it does not matter which
        // list the message is taken from. Keys and texts share one index.
        for (StringList& strings : editor->skin().tables().stringLists)
            for (size_t i = 0; i < strings.keys.size(); ++i)
                if (strings.keys[i] == key)
                    strings.texts[i] = text;
    }

    DropList* list = nullptr;
    HeadlessMessageBox box;
};

TEST_F(SkinSwitch, TheCurrentSkinAndNamesOutsideTheCatalogDoNothing)
{
    const std::string requested = editor->frame()->requestedSkin();
    for (const char* item : {"Ilsom 2", "Skins/Other Skin", "Unlisted"}) {
        SCOPED_TRACE(item);
        choose(item);
        EXPECT_STREQ(synth->skinName(), "Ilsom 2");
        EXPECT_EQ(editor->frame()->requestedSkin(), requested);
    }
    EXPECT_TRUE(box.calls().empty());
}

TEST_F(SkinSwitch, ASkinNeedingANewerVersionIsRefusedWithItsMessage)
{
    // The first text takes the skin's name and the three parts of its version. The second does not
    // have those fields in that order, so it must not be used as a format.
    const struct {
        const char* text;
        const char* shown;
    } messages[] = {
        {"%s needs version %d.%d.%d", "Newer Skin needs version 3.0.1"},
        {"%n%s%s", "%n%s%s"}, // a hostile skin text is shown as it stands
    };
    for (const auto& m : messages) {
        SCOPED_TRACE(m.text);
        box.clear();
        setSkinText("ERR_SKIN_VERSION_B", m.text);
        choose("Newer Skin");
        ASSERT_EQ(box.calls().size(), 1u);
        EXPECT_EQ(box.calls()[0].flags, 0x10001u);
        EXPECT_EQ(box.calls()[0].title, "Update needed");
        EXPECT_EQ(box.calls()[0].text, m.shown);
        EXPECT_STREQ(synth->skinName(), "Ilsom 2");
        EXPECT_EQ(selected(), "Ilsom 2"); // the list shows the current skin again
    }
}

TEST_F(SkinSwitch, AnInstalledSkinIsStoredAndRequested)
{
    // The name goes to the synth and into the stored settings, while the frame is asked for the
    // full path, the skins folder followed by the name.
    choose("Other Skin");
    EXPECT_TRUE(box.calls().empty());
    EXPECT_STREQ(synth->skinName(), "Other Skin");
    EXPECT_EQ(std::string(editor->frame()->requestedSkin()), std::string(synth->skinsFolder()) + "Other Skin");
    char stored[64] = {};
    synth->readTextSetting("Skin", stored, sizeof stored, "");
    EXPECT_STREQ(stored, "Other Skin");
}

} // namespace
} // namespace orvan
