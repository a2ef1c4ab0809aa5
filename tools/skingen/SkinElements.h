/*
 * Describes the skin as plain data in linked levels: widgets sit in group definitions, and
 * instances place those definitions on a layout at pixel positions. An instance finds its group by
 * name alone, so what definition() returns has to equal a name in groupDefs(). The small builders
 * in detail fill in widget records, and the table functions assemble their vector on the first
 * call and return the same constant one afterwards. Screen names, insert names and the screen
 * rectangle are used for definitions and placements alike, so a change there reaches both.
 */
#pragma once

// The element table of the built-in skin: every group definition, every placed instance,
// every widget with its kind, and the bitmaps, attributes and string keys the editor looks
// up. The skin generator writes the skin from it; the skin test checks the written skin
// against it.

#include <string>
#include <vector>

namespace orvan::skin {

inline constexpr const char* kSkinName = "Ilsom 2";
inline constexpr const char* kMainLayout = "Main";
inline constexpr const char* kBacksideLayout = "Backside";
inline constexpr const char* kScreenLayer = "Screen";
// The main layout's placements stay inside this area with a small margin: the module column ends
// at x = 780 + 392 = 1172, and the Delay and Reverb panels end at y = 520 + 112 = 632.
inline constexpr int kLayoutWidth = 1180;
inline constexpr int kLayoutHeight = 640;

// How a widget looks and which control type it becomes.
enum class Kind {
    Knob,       // ANIMKNOB, knob strip with a value arc
    Pair,       // "name_nedit" NUMBEREDIT + "name_slider" SLIDER, one labelled row
    Slider,     // SLIDER on its own
    Toggle,     // MULTIBUTTON, two frames: off, on
    Tab,        // MULTIBUTTON member of a radio group, its own two-frame bitmap with its text
    Action,     // CONFIRMBUTTON with a text, momentary
    Icon,       // CONFIRMBUTTON with an icon bitmap
    Lamp,       // LED
    Select,     // SELECTBUTTON drawn by the kit: one segment per entry
    Drop,       // DROPLIST
    Context,    // CONTEXTLIST (right button)
    Text,       // TEXTEDIT
    Number,     // NUMBEREDIT
    List,       // LISTDISPLAY
    Overlay,    // MULTIBUTTON without mouse: the dimming cover of a bypassed module
    Picture,    // MULTIBUTTON showing a picture (bitmap in extra, or none until the editor binds one)
    Custom,     // CUSTOM_<extra>
};

// Filled by position in braces throughout the table, so the field order is part of the contract: a
// field inserted in the middle would shift the values behind it. Trailing fields may be left out
// and take their defaults.
struct WidgetDef {
    // Names repeat between groups ("enabled" is in many of them), so a widget is identified only
    // together with its group.
    std::string name;
    Kind kind;
    std::string label;      // shown under or beside the control; empty for none
    // The meaning depends on the kind. Besides the uses named here, a Knob holds the name of
    // another strip ("knob_bipolar", "screw") and a Text may hold "readonly".
    std::string extra = {}; // entries "a|b|c" of selectors, custom type name, icon bitmap
    bool newRow = false;    // starts a new row of the panel
    std::string range = {}; // TRANSLATE "min,max,precision" of a knob; empty for the kit's 0..127
};

// Positional like WidgetDef, with flowWidth after the widget list; a group that needs it writes
// the value behind the closing brace of its widgets.
struct GroupDef {
    std::string name; // definition name (GROUPLIST/GROUP NAME)
    int width;
    int height;
    std::string title; // drawn on the panel; empty for none
    // Set on the groups that consist of tabs alone, such as ScreenSelector and FilterType. The
    // Rating, Info, Mem and Author panels hold tabs beside other widgets and leave it false.
    bool mutual = false;
    std::vector<WidgetDef> widgets;
    // Modulation, for example, flows in 296 pixels and its matrix slots are placed 300 pixels from
    // the screen's left edge; Arpeggiator and TranceGate flow in 430 and their sub-pages start at
    // 446. Widening the flow therefore means moving those instances too.
    int flowWidth = 0; // width the widgets flow in (0: the whole panel); sub-pages use the rest
};

// One definition may be placed many times under different names, and one name may be placed
// several times with different definitions: LFO1 appears with UserLFO, UserLFO_Synced and
// UserLFO_Free.
struct InstanceDef {
    std::string layout;
    std::string name; // layout GROUP NAME
    std::string src;  // definition; empty when NAME is the definition
    // Measured in the layout, not in the panel an instance lies on, so sub-pages carry the
    // screen's offset in their own coordinates.
    int x;
    int y;
    // Where several instances share a position, at most one is marked visible; the alternatives
    // are listed with false.
    bool visible = true;

    // Tells apart instances that share a name: "Slot1" with "ModMatrixSlot" becomes
    // "Slot1.ModMatrixSlot", with "OscMatrixSlot" it becomes "Slot1.OscMatrixSlot". Without src
    // the name stands alone. The layout is not included, so "Logo" on Main and on Backside give
    // the same result.
    std::string fullName() const { return src.empty() ? name : name + "." + src; }
    // Returns a reference into this instance, valid only as long as the instance itself.
    const std::string& definition() const { return src.empty() ? name : src; }
};

// Each entry yields a definition "IFX_" plus the name and one placement per insert slot. The
// entries of the "type" list in InsertFX spell out the same eleven effects in the same order by
// hand, so an addition or a reordering has to be made in both places.
inline const std::vector<std::string> kInsertTypes = {"Chorus", "Flanger", "Phaser", "Ensemble",
    "Degrader", "Distortion", "AnalogPhaser", "StereoEnhancer", "RingMod", "Gate", "Compressor"};

// Each name serves as a tab in ScreenSelector, as a group definition and as an instance at the
// screen position. A new entry therefore also needs a definition of exactly that name in
// groupDefs().
inline const std::vector<std::string> kScreens = {
    "Library", "Modulation", "Arpeggiator", "TranceGate", "Frequency", "Mix", "Live", "System"};

// The widget names of a Pair become two controls.
inline std::vector<std::string> controlNames(const WidgetDef& w)
{
    // A Pair named "mix" gives "mix_nedit" and "mix_slider", number field first. Code that looks
    // for controls has to go through here, because no control carries the bare name of a Pair.
    if (w.kind == Kind::Pair)
        return {w.name + "_nedit", w.name + "_slider"};
    return {w.name};
}

namespace detail {

// The builders take their strings by value and move them into the record, so literals and computed
// names such as "par" plus a number work alike. Fields a builder does not mention keep their
// defaults.
inline WidgetDef knob(std::string n, std::string l) { return {std::move(n), Kind::Knob, std::move(l)}; }
// A knob whose range spans zero: its arc grows from the top.
inline WidgetDef bipolar(std::string n, std::string l) { return {std::move(n), Kind::Knob, std::move(l), "knob_bipolar"}; }
// A bipolar knob on a signed byte of -127..127, the range of its host parameter.
inline WidgetDef signedKnob(std::string n, std::string l)
{
    // Uses the same strip as bipolar(), which leaves the range empty and so stays on 0..127. The
    // false in between is newRow, written out only because range comes after it.
    return {std::move(n), Kind::Knob, std::move(l), "knob_bipolar", false, "-127,127,0"};
}
inline WidgetDef pair(std::string n, std::string l) { return {std::move(n), Kind::Pair, std::move(l)}; }
inline WidgetDef toggle(std::string n, std::string l) { return {std::move(n), Kind::Toggle, std::move(l)}; }
// The default name suits a group with a single lock. Modulation has three and writes them out as
// lock_mod, lock_port and lock_matrix, each with its own label.
inline WidgetDef lock(std::string n = "lock") { return {std::move(n), Kind::Toggle, "Lock"}; }
inline WidgetDef action(std::string n, std::string text) { return {std::move(n), Kind::Action, std::move(text)}; }
// Entries are joined with "|", as in "LP|BP|HP|Notch"; their order is the order of the segments.
inline WidgetDef select(std::string n, std::string l, std::string entries)
{
    return {std::move(n), Kind::Select, std::move(l), std::move(entries)};
}
// Leaves extra empty, so the table gives no entries for such a list. The "type" list of InsertFX
// does have fixed entries and is therefore written in braces instead.
inline WidgetDef drop(std::string n, std::string l) { return {std::move(n), Kind::Drop, std::move(l)}; }
inline WidgetDef number(std::string n, std::string l) { return {std::move(n), Kind::Number, std::move(l)}; }
inline WidgetDef text(std::string n, std::string l) { return {std::move(n), Kind::Text, std::move(l)}; }
inline WidgetDef context(std::string n) { return {std::move(n), Kind::Context, ""}; }
inline WidgetDef lamp(std::string n, std::string l = "") { return {std::move(n), Kind::Lamp, std::move(l)}; }
inline WidgetDef custom(std::string n, std::string type) { return {std::move(n), Kind::Custom, "", std::move(type)}; }
inline WidgetDef tab(std::string n, std::string text) { return {std::move(n), Kind::Tab, std::move(text)}; }
// The second argument is a bitmap name and goes to extra, while the label stays empty; in tab()
// and action() the second argument is the visible text.
inline WidgetDef icon(std::string n, std::string bitmap) { return {std::move(n), Kind::Icon, "", std::move(bitmap)}; }

// A list with the kit's companions: its context menu and its renaming field.
inline std::vector<WidgetDef> list(const std::string& n, const std::string& label)
{
    // Yields three widgets in a fixed order: list("Preset", "Presets") gives "Preset",
    // "Preset.context" and "Preset.renamer". The Library group counts back three places to reach
    // the list itself, so a further companion here would break that step.
    return {{n, Kind::List, label}, context(n + ".context"), {n + ".renamer", Kind::Text, ""}};
}

// Takes the second vector by value and moves its elements out, so a braced list or a builder's
// result can be passed without copying the strings again at the end.
inline void append(std::vector<WidgetDef>& to, std::vector<WidgetDef> more)
{
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Module panels share a context menu, an on switch, a bypass toggle and a dimming cover.
inline std::vector<WidgetDef> moduleFrame()
{
    // These four come first in a module group, ahead of the module's own controls. The names carry
    // no module prefix; the surrounding group keeps the "enabled" of Filter apart from that of
    // Delay.
    return {context("context"), toggle("enabled", "On"), toggle("enabledToggle", "Bypass"),
        {"disabled", Kind::Overlay, ""}};
}

inline std::vector<WidgetDef> libraryPanel()
{
    // Serves the arpeggiator, trance gate and effect libraries, which therefore contain identical
    // widget names and differ only in their group. Five widgets result: the name field, its
    // context menu and the three that list() returns.
    std::vector<WidgetDef> w = {text("Name", "Name"), context("Context->Name")};
    append(w, list("Preset", "Presets"));
    return w;
}

inline std::vector<WidgetDef> infoSwitches()
{
    std::vector<WidgetDef> w = {tab("switchToRating", "Rating"), tab("switchToInfo", "Info"),
        tab("switchToMem", "Memory"), tab("switchToAuthor", "Author")};
    // Only the first tab breaks the row, so the four switches stay together on one line below
    // whatever the panel put before them.
    w.front().newRow = true;
    return w;
}

} // namespace detail

// Screen area shared by every screen and its sub-pages.
inline constexpr int kScreenX = 12, kScreenY = 116, kScreenW = 760, kScreenH = 396;

inline const std::vector<GroupDef>& groupDefs()
{
    using namespace detail;
    // Built once, on the first call, and constant from then on, so references to groups and
    // widgets stay valid for the rest of the run. C++ makes the initialisation of a local static
    // safe when several threads arrive at once.
    static const std::vector<GroupDef> defs = [] {
        std::vector<GroupDef> d;
        // Header and always-shown panels.
        d.push_back({"Logo", 150, 64, "", false, {}});
        d.push_back({"Logo64", 64, 64, "", false, {}});
        // Has the same 300 x 64 size as Readout, Import and Loading, which are placed on the same
        // spot and take turns there; a change of size belongs in all four.
        d.push_back({"Preset", 300, 64, "", false,
            {text("Name", ""), context("Name.context"), icon("previous", "but_prev"), icon("next", "but_next")}});
        d.push_back({"Readout", 300, 64, "", false, {text("readout", "")}});
        d.push_back({"Import", 300, 64, "", false, {{"progress", Kind::Slider, "Importing"}}});
        d.push_back({"Loading", 300, 64, "", false, {{"progress", Kind::Slider, "Loading"}}});
        {
            // The Rating, Info, Mem and Author panels share one position and one size. Each gets
            // its own copy of the four switches, so the others can be reached whichever panel is
            // showing.
            std::vector<WidgetDef> w = {{"Rating", Kind::Select, "", "1|2|3|4|5"}};
            append(w, infoSwitches());
            d.push_back({"Rating", 260, 68, "", false, w});
        }
        {
            std::vector<WidgetDef> w = {pair("CPU", "CPU"), pair("Voices", "Voices")};
            append(w, infoSwitches());
            d.push_back({"Info", 260, 68, "", false, w});
        }
        {
            std::vector<WidgetDef> w = {number("mem", "Sample memory, MB")};
            append(w, infoSwitches());
            d.push_back({"Mem", 260, 68, "", false, w});
        }
        {
            std::vector<WidgetDef> w = {text("Author", "")};
            append(w, infoSwitches());
            d.push_back({"Author", 260, 68, "", false, w});
        }
        d.push_back({"MIDI", 60, 64, "", false, {lamp("receiveLED", "MIDI")}});
        {
            std::vector<WidgetDef> w = {knob("volume", "Volume")};
            // The lamps are numbered from 1, left channel before right: vuL1 to vuL8, then vuR1 to
            // vuR8. With the volume knob the group holds 17 widgets.
            for (int i = 1; i <= 8; ++i)
                w.push_back(lamp("vuL" + std::to_string(i)));
            for (int i = 1; i <= 8; ++i)
                w.push_back(lamp("vuR" + std::to_string(i)));
            d.push_back({"Output", 150, 64, "", false, w});
        }
        {
            std::vector<WidgetDef> w;
            for (const std::string& s : kScreens)
                w.push_back(tab(s, s == "TranceGate" ? "Gate" : s == "Modulation" ? "Mod" : s));
            d.push_back({"ScreenSelector", kScreenW, 28, "", true, w});
        }
        // An ordinary Knob kind whose extra selects the "screw" strip in place of the usual knob
        // drawing.
        d.push_back({"Contrast", 64, 64, "", false, {{"screw", Kind::Knob, "Contrast", "screw"}}});
        d.push_back({"About", 80, 40, "", false, {action("About", "About")}});

        // Screens.
        {
            // The tools above, the category and preset lists side by side below.
            std::vector<WidgetDef> w = {icon("categoryIcon", "mono_Librarian_Icon_category"),
                icon("favoritesIcon", "mono_Librarian_Icon_favorites"), icon("searchIcon", "mono_Librarian_Icon_search"),
                toggle("sort_order", "Sort by name"), action("cycleFontSize", "Text size")};
            append(w, list("Category", "Categories"));
            // Marks the category list itself. Five tools plus the three widgets of list() make
            // eight, and 8 - 3 = 5 is the index of "Category". This has to happen before the
            // presets are appended, since the same expression would then hit "Preset", which is
            // meant to stay beside the categories.
            w[w.size() - 3].newRow = true;
            append(w, list("Preset", "Presets"));
            d.push_back({"Library", kScreenW, kScreenH, "Library", false, w});
        }
        // The row breaks on lock_port and lock_matrix split the panel into three sections, each
        // opened by its own lock. The signs in names such as "pitchbendRange+" are part of the
        // name and tell the two directions apart.
        d.push_back({"Modulation", kScreenW, kScreenH, "Modulation", false,
            {{"lock_mod", Kind::Toggle, "Lock vibrato and bend"}, drop("vibratoSource", "Vibrato source"),
                pair("vibratoSpeed", "Vibrato speed"), pair("vibratoDepth", "Vibrato depth"),
                pair("pitchbendRange+", "Bend up"), pair("pitchbendRange-", "Bend down"),
                pair("velocityVolume-", "Velocity to volume"), {"lock_port", Kind::Toggle, "Lock glide", "", true},
                toggle("portEnabled", "Glide"), knob("portSpeed", "Glide time"),
                {"lock_matrix", Kind::Toggle, "Lock matrix", "", true}},
            296});
        d.push_back({"ModSelector", 300, 28, "", true, {tab("Matrix", "Matrix"), tab("LFOs", "LFOs")}});
        // A single row without labels, placed ten times as Slot1 to Slot10; its height of 30 fits
        // the spacing of 34 between placements.
        d.push_back({"ModMatrixSlot", 450, 30, "", false,
            {drop("src", ""), pair("depth", ""), drop("dst", "")}});
        d.push_back({"UserLFO", 370, 120, "LFO", false,
            {toggle("synced", "Sync"), select("shape", "Shape", "Sine|Tri|Saw|Sqr|S&H"), pair("smooth", "Smooth")}});
        // This group and UserLFO_Free are alternatives of equal size for the strip below UserLFO.
        // Both call their control "speed", but here it selects a note value and there it is a free
        // number with a slider.
        d.push_back({"UserLFO_Synced", 370, 32, "", false, {select("speed", "Rate", "1/4|1/8|1/16")}});
        d.push_back({"UserLFO_Free", 370, 32, "", false, {pair("speed", "Rate")}});
        d.push_back({"Arpeggiator", kScreenW, kScreenH, "Arpeggiator", false,
            {lock(), toggle("enabled", "On"), select("mode", "Mode", "Up|Down|U/D|Rand|Chord"),
                select("octaves", "Octaves", "1|2|3|4"), select("speed", "Rate", "1/4|1/8|1/16|1/32"),
                pair("length", "Length"), pair("gate", "Gate"), custom("pattern", "ARPEGGIATOR")},
            430});
        // The two tabs stand for the _ext and _lib groups, which are placed at the same position
        // right of the 430 pixels the main panel flows in.
        d.push_back({"Arpeggiator_selector", 300, 28, "", true, {tab("ext", "Settings"), tab("lib", "Library")}});
        d.push_back({"Arpeggiator_ext", 300, 150, "", false,
            {toggle("filter", "Filter"), {"strum", Kind::Pair, "Strum", "", true}, pair("shuffle", "Shuffle")}});
        d.push_back({"Arpeggiator_lib", 300, 240, "", false, libraryPanel()});
        d.push_back({"TranceGate", kScreenW, kScreenH, "Trance gate", false,
            {lock(), toggle("enabled", "On"), toggle("stereo", "Stereo"), pair("mix", "Mix"),
                select("speed", "Rate", "1/4|1/8|1/16|1/32"), pair("contour", "Contour"), pair("width", "Width"),
                pair("length", "Length"), custom("pattern", "TRANCEGATE")},
            430});
        d.push_back({"TranceGate_selector", 300, 28, "", true, {tab("ext", "Settings"), tab("lib", "Library")}});
        d.push_back({"TranceGate_ext", 300, 150, "", false,
            {toggle("delay", "Delay"), toggle("fadeIn", "Fade in"), {"shuffle", Kind::Pair, "Shuffle", "", true}}});
        d.push_back({"TranceGate_lib", 300, 240, "", false, libraryPanel()});
        d.push_back({"Frequency", kScreenW, kScreenH, "Analyser", false,
            {toggle("freeze", "Freeze"), select("source", "Source", "L+R|Left|Right"), toggle("filled", "Filled"),
                select("type", "View", "Spectrum|Scope"), knob("zoomY", "Zoom Y"), action("clear", "Clear")}});
        // With 736 pixels and an offset of 12, the view leaves 12 on either side of the 760 wide
        // screen; placed 96 down, its 300 pixels end exactly at the screen height of 396. The
        // oscilloscope shares size and place.
        d.push_back({"Freq_FFT", 736, 300, "", false, {custom("fft", "FFT")}});
        d.push_back({"Freq_Oscilloscope", 736, 300, "", false,
            {custom("oscilloscope", "OSCILLOSCOPE"), knob("zoomX", "Zoom X")}});
        // Holds no widgets of its own. The selectors, insert panels and oscillator slots are
        // separate instances placed over it.
        d.push_back({"Mix", kScreenW, kScreenH, "Mix", false, {}});
        d.push_back({"FXSelector", 226, 28, "", true, {tab("Insert1", "Insert 1"), tab("Insert2", "Insert 2")}});
        d.push_back({"FXMisc", 144, 28, "", false, {lock(), action("swap", "Swap")}});
        d.push_back({"InsertFX", 360, 40, "", false,
            {toggle("enabled", "On"),
                {"type", Kind::Drop, "Type", "Chorus|Flanger|Phaser|Ensemble|Degrader|Distortion|Analog phaser|Stereo enhancer|Ring modulator|Gate|Compressor"}}});
        // Gives each insert type a panel with the same ten pairs, so the widgets do not depend on
        // the effect; only the group name and the title do. IFX_lib below has the same prefix but
        // is a library, not an insert type.
        for (const std::string& t : kInsertTypes) {
            std::vector<WidgetDef> w = {pair("dry", "Dry"), pair("wet", "Wet")};
            for (int p = 0; p < 8; ++p)
                w.push_back(pair("par" + std::to_string(p), "Parameter " + std::to_string(p + 1)));
            d.push_back({"IFX_" + t, 360, 272, t, false, w});
        }
        d.push_back({"FeatureEQSelector", 360, 28, "", true,
            {tab("Features", "Oscillators"), tab("EQ", "Output EQ"), tab("Library", "Library")}});
        d.push_back({"FeaturesOsc", 360, 64, "", false, {custom("featureMatrix", "ORVAN_FEATURE_MATRIX")}});
        // Builds two variants of one oscillator row, equal in size because they are placed on the
        // same four positions. The second has one more knob, the octave volume.
        for (const char* suffix : {"", "_1UP"}) {
            std::vector<WidgetDef> w = {toggle("enabled", ""), knob("volume", "Volume"), bipolar("pan", "Pan"),
                bipolar("transpose", "Tune"), bipolar("detune", "Fine")};
            // The conversion to std::string makes this a comparison of characters; comparing the
            // two char pointers directly would test addresses.
            if (std::string(suffix) == "_1UP")
                w.push_back(knob("volume_1UP", "Oct vol"));
            d.push_back({std::string("OscMatrixSlot") + suffix, 360, 64, "", false, w});
        }
        {
            std::vector<WidgetDef> w = {lock()};
            // Adds four bands of five widgets, eq1_enabled to eq4_q, which with the lock makes 21.
            for (int b = 1; b <= 4; ++b) {
                const std::string e = "eq" + std::to_string(b);
                w.push_back(toggle(e + "_enabled", "Band " + std::to_string(b)));
                // Has to follow the toggle at once, while that is still the last element; after
                // the next push the break would fall in the middle of the band.
                w.back().newRow = true;
                w.push_back(select(e + "_type", "", "Lo|Pk|Hi"));
                w.push_back(knob(e + "_freq", "Freq"));
                w.push_back(knob(e + "_gain", "Gain"));
                w.push_back(knob(e + "_q", "Q"));
            }
            d.push_back({"OutputEQ", 360, 320, "Output EQ", false, w});
        }
        d.push_back({"IFX_lib", 360, 320, "Effect library", false, libraryPanel()});
        // Three pictures lie here beside the status text. "contentMono" and "logo" name a bitmap
        // in extra, while "content" and "contentColor" leave it empty.
        d.push_back({"Live", kScreenW, kScreenH, "Live", false,
            {text("status", ""), {"progress", Kind::Slider, ""}, {"content", Kind::Picture, ""},
                {"contentMono", Kind::Picture, "", "mono_screen_live"}, {"contentColor", Kind::Picture, ""},
                {"logo", Kind::Picture, "", "mono_Orvan_Logo"}, context("context")}});
        {
            std::vector<WidgetDef> w = {number("MasterTuning", "Tuning"), knob("OutputGain", "Output gain"),
                select("OutputQuality", "Quality", "Eco|Std|High"), pair("transpose", "Transpose"),
                pair("velocity", "Velocity curve"), pair("voiceLimit", "Voice limit"),
                drop("arpVelocitySource", "Arp velocity"), drop("Skin", "Skin")};
            append(w, list("Expansions", "Expansions"));
            append(w, {action("DesktopRescan", "Rescan"), action("DataImport", "Import")});
            d.push_back({"System", kScreenW, kScreenH, "System", false, w});
        }
        // Takes the full size of a screen and is placed at the same position, so it can stand in
        // for any of them while work is going on.
        d.push_back({"BusyStatus", kScreenW, kScreenH, "Working", false,
            {custom("busy1", "ANIM_BUSY"), custom("busy2", "ANIM_BUSY"), custom("busy3", "ANIM_BUSY"),
                {"status", Kind::Text, "", "readonly"}, {"currentFile", Kind::Text, "", "readonly"}}});

        // Module column.
        {
            std::vector<WidgetDef> w = moduleFrame();
            // The knobs of both modifier panels run from -127 to 127 with zero at the centre,
            // whereas the Filter, Delay and Reverb panels use plain knobs on 0..127.
            append(w, {signedKnob("envMod", "Env amt"), signedKnob("cutoff", "Cutoff"), signedKnob("resonance", "Reso"),
                signedKnob("attack", "Attack"), signedKnob("decay", "Decay"), signedKnob("sustain", "Sustain"),
                signedKnob("release", "Release")});
            d.push_back({"FilterModifier", 392, 128, "Filter modifier", false, w});
        }
        {
            std::vector<WidgetDef> w = moduleFrame();
            append(w, {signedKnob("pan", "Pan"), signedKnob("spike", "Spike"), signedKnob("spread", "Spread"),
                signedKnob("attack", "Attack"), signedKnob("decay", "Decay"), signedKnob("sustain", "Sustain"),
                signedKnob("release", "Release")});
            d.push_back({"AmpModifier", 392, 128, "Amp modifier", false, w});
        }
        {
            std::vector<WidgetDef> w = moduleFrame();
            // The entries of "type" and "slope" return as tabs in FilterType and FilterSlope, in
            // the same order. Delay and Reverb do the same with DelayType and ReverbType, so a new
            // type has to be entered in both forms.
            append(w, {knob("cutoff", "Cutoff"), knob("resonance", "Resonance"),
                select("type", "", "LP|BP|HP|Notch"), select("slope", "", "12|24"),
                toggle("typeAdvance", "Next type"), toggle("slopeAdvance", "Next slope")});
            d.push_back({"Filter", 392, 128, "Filter", false, w});
        }
        {
            std::vector<WidgetDef> w = moduleFrame();
            append(w, {knob("mix", "Mix"), select("type", "", "Mono|Stereo|Ping"), knob("time", "Time"),
                knob("feedback", "Feedback"), knob("modulation", "Mod"), knob("lowCut", "Low cut"),
                knob("highCut", "High cut"), toggle("typeAdvance", "Next")});
            d.push_back({"Delay", 572, 112, "Delay", false, w});
        }
        {
            std::vector<WidgetDef> w = moduleFrame();
            append(w, {knob("mix", "Mix"), select("type", "", "Room|Hall|Plate"), knob("predelay", "Predelay"),
                knob("decay", "Decay"), knob("modulation", "Mod"), knob("lowCut", "Low cut"),
                knob("highCut", "High cut"), toggle("typeAdvance", "Next")});
            d.push_back({"Reverb", 572, 112, "Reverb", false, w});
        }
        // Radio groups over module selectors.
        d.push_back({"FilterType", 200, 24, "", true,
            {tab("LP", "LP"), tab("BP", "BP"), tab("HP", "HP"), tab("Notch", "Notch")}});
        // The tab names carry a leading "s" and so differ from the entries "12" and "24" of the
        // slope selector; matching the two by text would fail.
        d.push_back({"FilterSlope", 100, 24, "", true, {tab("s12", "12 dB"), tab("s24", "24 dB")}});
        d.push_back({"DelayType", 190, 24, "", true, {tab("Mono", "Mono"), tab("Stereo", "Stereo"), tab("Ping", "Ping")}});
        d.push_back({"ReverbType", 190, 24, "", true, {tab("Room", "Room"), tab("Hall", "Hall"), tab("Plate", "Plate")}});

        // The back side.
        {
            // One setting a row, like a preferences sheet.
            std::vector<WidgetDef> w = {text("version", "Version"),
                select("ExportQuality", "Export quality", "16 bit|24 bit|32 bit"),
                toggle("warnings.Overwrite", "Warn before overwriting a preset"),
                toggle("warnings.Delete", "Warn before deleting a preset"),
                {"pageSpeed", Kind::Slider, "List scroll speed"}, action("Return", "Back to the instrument")};
            // The reference is needed: the flag has to be set on the stored widgets, not on
            // copies. Each control then starts a row of its own.
            for (WidgetDef& x : w)
                x.newRow = true;
            d.push_back({"Backside", 560, 200, "Settings", false, w});
        }
        return d;
    }();
    return defs;
}

inline const std::vector<InstanceDef>& instances()
{
    // Like the group table, built once on the first call. Group names are plain strings here, so a
    // misspelt one compiles and only shows when definition() is looked up.
    static const std::vector<InstanceDef> list = [] {
        const std::string M = kMainLayout;
        std::vector<InstanceDef> v;
        v.push_back({M, "Logo", "", 14, 8});
        v.push_back({M, "Preset", "", 176, 8});
        v.push_back({M, "Readout", "", 176, 8, false});
        v.push_back({M, "Import", "", 176, 8, false});
        v.push_back({M, "Loading", "", 176, 8, false});
        // Four panels on one spot, of which only Info is marked visible. The conversion to
        // std::string compares the text instead of the addresses of the literals.
        for (const char* info : {"Rating", "Info", "Mem", "Author"})
            v.push_back({M, info, "", 484, 8, std::string(info) == "Info"});
        v.push_back({M, "MIDI", "", 752, 8});
        v.push_back({M, "Output", "", 1018, 8});
        v.push_back({M, "ScreenSelector", "", kScreenX, 80});
        v.push_back({M, "Contrast", "", 818, 8});
        v.push_back({M, "About", "", 886, 8});
        // Offsets below are written relative to the screen's corner and turned into layout
        // coordinates by adding it, so sub-pages follow when the screen rectangle moves.
        const int sx = kScreenX, sy = kScreenY;
        for (const std::string& s : kScreens)
            v.push_back({M, s, "", sx, sy, s == "Library"});
        v.push_back({M, "BusyStatus", "", sx, sy, false});
        v.push_back({M, "ModSelector", "", sx + 440, sy + 6, false});
        // Rows 34 pixels apart: Slot1 is at y = 116 + 40 = 156 and Slot10 at 156 + 9 * 34 = 462,
        // ending at 492, above the screen's lower edge at 512.
        for (int n = 1; n <= 10; ++n)
            v.push_back({M, "Slot" + std::to_string(n), "ModMatrixSlot", sx + 300, sy + 40 + (n - 1) * 34, false});
        for (int n = 1; n <= 2; ++n) {
            const std::string l = "LFO" + std::to_string(n);
            // Each oscillator takes 120 pixels plus 32 for its rate strip, 152 in total, and the
            // step of 176 leaves a gap of 24. The second starts at 116 + 40 + 176 = 332.
            const int ly = sy + 40 + (n - 1) * 176;
            // The panel and both rate strips share the name "LFO1" or "LFO2", so only the
            // definition part of the full name separates them.
            v.push_back({M, l, "UserLFO", sx + 380, ly, false});
            v.push_back({M, l, "UserLFO_Synced", sx + 380, ly + 120, false});
            v.push_back({M, l, "UserLFO_Free", sx + 380, ly + 120, false});
        }
        // Arpeggiator and TranceGate have the same structure, so both need definitions ending in
        // _selector, _ext and _lib. The selector ends at 32 + 28 = 60, six pixels above the pages.
        for (const std::string p : {"Arpeggiator", "TranceGate"}) {
            v.push_back({M, p + "_selector", "", sx + 446, sy + 32, false});
            v.push_back({M, p + "_ext", "", sx + 446, sy + 66, false});
            v.push_back({M, p + "_lib", "", sx + 446, sy + 66, false});
        }
        v.push_back({M, "Freq_FFT", "", sx + 12, sy + 96, false});
        v.push_back({M, "Freq_Oscilloscope", "", sx + 12, sy + 96, false});
        v.push_back({M, "FXSelector", "", sx + 12, sy + 40, false});
        v.push_back({M, "FXMisc", "", sx + 242, sy + 40, false});
        v.push_back({M, "FeatureEQSelector", "", sx + 388, sy + 40, false});
        // Each slot gets the InsertFX header and, below it, the panels of the eleven types on one
        // position: 12 instances per slot, with names such as "IFX1.IFX_Chorus". The two slots use
        // the same coordinates as well and are told apart by name.
        for (int n = 1; n <= 2; ++n) {
            const std::string slot = "IFX" + std::to_string(n);
            v.push_back({M, slot, "InsertFX", sx + 12, sy + 76, false});
            for (const std::string& t : kInsertTypes)
                v.push_back({M, slot, "IFX_" + t, sx + 12, sy + 120, false});
        }
        v.push_back({M, "FeaturesOsc", "", sx + 388, sy + 76, false});
        v.push_back({M, "OutputEQ", "", sx + 388, sy + 76, false});
        v.push_back({M, "IFX_lib", "", sx + 388, sy + 76, false});
        // The rows begin where FeaturesOsc ends, at 76 + 64 = 140 below the screen's top. Slot4
        // starts at 116 + 140 + 192 = 448 and ends at 512, exactly on the screen's lower edge, so
        // there is no room for a fifth.
        for (int n = 1; n <= 4; ++n) {
            v.push_back({M, "Slot" + std::to_string(n), "OscMatrixSlot", sx + 388, sy + 140 + (n - 1) * 64, false});
            v.push_back({M, "Slot" + std::to_string(n), "OscMatrixSlot_1UP", sx + 388, sy + 140 + (n - 1) * 64, false});
        }
        // Left edge of the module column, 8 pixels right of the screen, which ends at 12 + 760 =
        // 772. The panels are 128 high and step by 136, again leaving 8.
        const int cx = 780;
        v.push_back({M, "Filter", "", cx, 80});
        v.push_back({M, "FilterModifier", "", cx, 80 + 136});
        v.push_back({M, "AmpModifier", "", cx, 80 + 272});
        v.push_back({M, "Delay", "", kScreenX, 520});
        // The offset of 584 is the 572 pixel width of the Delay panel plus a gap of 12.
        v.push_back({M, "Reverb", "", kScreenX + 584, 520});
        // The radio groups lie over the top of their module panel. Those for Delay and Reverb are
        // both 220 pixels from their panel's left edge, as 804 - 584 = 220, so they have to move
        // with the panels.
        v.push_back({M, "FilterType", "", cx + 172, 80 + 4, false});
        v.push_back({M, "FilterSlope", "", cx + 172, 80 + 4, false});
        v.push_back({M, "DelayType", "", kScreenX + 220, 524, false});
        v.push_back({M, "ReverbType", "", kScreenX + 804, 524, false});

        const std::string B = kBacksideLayout;
        // Logo and About reuse the definitions of the main layout; only the layout field separates
        // these placements from those on Main.
        v.push_back({B, "Logo", "", 14, 12});
        v.push_back({B, "Logo64", "", 1100, 12});
        // Centred across the layout: (1180 - 560) / 2 = 310. A new panel width needs a new x.
        v.push_back({B, "Backside", "", 310, 130});
        v.push_back({B, "About", "", 310, 340});
        return v;
    }();
    return list;
}

// Skin bitmaps the editor looks up by name (beyond those the widgets use).
inline const std::vector<std::string>& lookedUpBitmaps()
{
    // The three librarian icons, "mono_screen_live" and "mono_Orvan_Logo" also appear as extra in
    // the group table, so code that joins both sources has to expect the same name twice.
    static const std::vector<std::string> v = {"background", "mono_small_2", "but_scr_mfx",
        "mono_Librarian_Icon_category", "mono_Librarian_Icon_favorites", "mono_Librarian_Icon_search",
        "mono_screen_live", "mono_Orvan_Logo", "_ROM"};
    return v;
}

// Attributes the product's custom controls read.
inline const std::vector<std::string>& customAttributes()
{
    // Only the names are listed; the table gives them no values.
    static const std::vector<std::string> v = {"GRID_COLOR", "FILL_COLOR", "EMPTY_COLOR", "VEL_COLOR", "NOTE_COLOR",
        "MARKED_COLOR", "TEXT_COLOR", "BLENDMODE", "NUM_SLICES", "RADII"};
    return v;
}

// Every message key with its text; title keys end "_H", text keys "_B".
struct StringDef {
    const char* key;
    const char* text;
};

inline const std::vector<StringDef>& strings()
{
    // The LIVE_ keys are single lines and have neither ending. Titles are shared: the four save
    // errors have their own texts but only ERR_SAVE_H, so a title key cannot be formed by swapping
    // the ending. Texts with %s, and LIVE_RECEIVING_DATA with its %d and doubled percent sign, are
    // format strings; a rewording has to keep the same placeholders.
    static const std::vector<StringDef> v = {
        {"LIVE_NOT_CONNECTED", "Not connected"},
        {"LIVE_INIT", "Starting..."},
        {"LIVE_RESOLVING_HOST", "Looking up the server..."},
        {"LIVE_CONNECTING", "Connecting..."},
        {"LIVE_CONNECTED", "Connected"},
        {"LIVE_RECEIVING_HEADER", "Receiving..."},
        {"LIVE_NO_UPDATE_NEEDED", "Everything is up to date"},
        {"LIVE_WAITING_FOR_CONFIRMATION", "Waiting for the server..."},
        {"LIVE_RECEIVING_DATA", "Downloading... %d%%"},
        {"LIVE_READY", "News ready"},
        {"NTC_UPDATE_AVAILABLE_H", "Update available"},
        {"NTC_UPDATE_AVAILABLE_B", "A newer version of Orvan is available from the Orvan web site."},
        {"ERR_GENERAL_H", "Orvan"},
        {"NTC_UPDATE_SAVED_H", "Update saved"},
        {"NTC_UPDATE_SAVED_B", "The new version was saved as %s. Close your host before you install it."},
        {"ERR_SAVE_H", "Cannot save"},
        {"ERR_SAVE_PRESET_B", "The preset %s could not be saved. Check that the content folder is writable and not full."},
        {"ERR_SAVE_ARP_B", "The arpeggiator preset %s could not be saved."},
        {"ERR_SAVE_TG_B", "The trance gate preset %s could not be saved."},
        {"ERR_SAVE_FX_B", "The effect preset %s could not be saved."},
        {"ERR_CREATE_H", "Cannot create"},
        {"ERR_DELETE_H", "Cannot delete"},
        {"ERR_RENAME_H", "Cannot rename"},
        {"ERR_UPDATE_NEEDED_H", "Update needed"},
        {"ERR_DELETE_ARP_B", "This arpeggiator preset could not be deleted."},
        {"ERR_DELETE_FX_B", "This effect preset could not be deleted."},
        {"ERR_DELETE_PRESET_B", "This preset could not be deleted."},
        {"ERR_DELETE_TG_B", "This trance gate preset could not be deleted."},
        {"ERR_FAVOURITES_MAX_B", "The favourites list is full. Remove a favourite before adding another."},
        {"ERR_RENAME_ARP_B", "This arpeggiator preset could not be renamed."},
        {"ERR_RENAME_CATEGORY_B", "This category could not be renamed."},
        {"ERR_RENAME_FX_B", "This effect preset could not be renamed."},
        {"ERR_RENAME_INVALID_B", "This name cannot be used. Choose a name without the characters \\ / : * ? \" < > |."},
        {"ERR_RENAME_PRESET_B", "This preset could not be renamed."},
        {"ERR_RENAME_TG_B", "This trance gate preset could not be renamed."},
        {"ERR_SKIN_VERSION_B", "This skin needs a newer version of Orvan."},
        {"ERR_PRESET_VERSION_B", "This preset was saved by a newer version of Orvan and cannot be loaded."},
        {"ERR_EXP_UNKNOWN_B", "This file is not an Orvan expansion or skin package."},
        {"ERR_EXP_VERSION_B", "This expansion needs a newer version of Orvan."},
        {"ERR_NO_CONTENT_H", "Content folder not found"},
        {"ERR_NO_CONTENT_B", "Orvan cannot find its content folder. Search the computer for it now?"},
        {"ERR_NO_CONTENT_YES_B", "Searching for the content folder. Orvan stays usable meanwhile."},
        {"ERR_NO_CONTENT_NO_B", "Orvan runs without its content. Use Rescan on the System page to search later."},
        {"ERR_SMP_INCOMPLETE_B", "Some samples of this preset are incomplete; it may sound different."},
        {"ERR_SMP_MISSING_B", "Samples used by this preset are missing; it may sound different."},
        {"ERR_SMP_ONLY_DEMO_B", "Only the demo version of these samples is installed."},
        {"ERR_SMP_ONLY_TEST_B", "Only the test tone is installed; install the sample library for the real sound."},
        {"WRN_DELETE_H", "Delete"},
        {"WRN_DELETE_ARP_B", "Delete this arpeggiator preset?"},
        {"WRN_DELETE_CATEGORY_B", "Delete this category and every preset in it?"},
        {"WRN_DELETE_FX_B", "Delete this effect preset?"},
        {"WRN_DELETE_PRESET_B", "Delete this preset?"},
        {"WRN_DELETE_TG_B", "Delete this trance gate preset?"},
        {"WRN_OVERWRITE_H", "Overwrite"},
        {"WRN_OVERWRITE_ARP_B", "An arpeggiator preset of this name exists. Overwrite it?"},
        {"WRN_OVERWRITE_FX_B", "An effect preset of this name exists. Overwrite it?"},
        {"WRN_OVERWRITE_PRESET_B", "A preset of this name exists. Overwrite it?"},
        {"WRN_OVERWRITE_TG_B", "A trance gate preset of this name exists. Overwrite it?"},
        {"NTC_EXP_IMPORT_H", "Import"},
        {"NTC_EXP_IMPORT_READY_B", "The import is ready to start."},
        {"NTC_EXP_IMPORT_SUCCESS_B", "The content was imported."},
        {"NTC_EXP_IMPORT_SUMMARY_B", "The import has finished."},
        {"NTC_EXP_IMPORT_ERRORS_B", "The import finished with errors; some files were not installed."},
        {"NTC_EXP_IMPORT_FAILURE_B", "The import failed."},
        {"NTC_EXP_IMPORT_FAILURE_EXP_B", "The expansion could not be imported."},
        {"NTC_EXP_IMPORT_INCOMPLETE_B", "The import is incomplete."},
        {"NTC_EXP_IMPORT_INCOMPLETE_EXP_B", "The expansion was imported incompletely."},
        {"NTC_EXP_IMPORT_NOACCESS_B", "The content folder cannot be written to."},
        {"NTC_EXP_IMPORT_NOACCESS_EXP_B", "The expansion cannot be written to the content folder."},
        {"NTC_EXP_IMPORT_NOSPACE_B", "There is not enough free disk space for the import."},
        {"NTC_EXP_IMPORT_NOSPACE_EXP_B", "There is not enough free disk space for this expansion."},
        {"NTC_EXP_IMPORT_VERSION_B", "This content needs a newer version of Orvan."},
        {"NTC_EXP_IMPORT_VERSION_EXP_B", "This expansion needs a newer version of Orvan."},
    };
    return v;
}

} // namespace orvan::skin
