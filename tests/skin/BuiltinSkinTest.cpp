// The built-in skin as the build wrote it: its description against the element table, its
// bitmaps through the PNG decoder, and the package linked into the plug-in through the ZIP reader.

#include "content/ContentInfo.h"
#include "gui/Bitmap.h"
#include "platform/File.h"
#include "platform/Scrambler.h"
#include "plugin/BuiltinSkin.h"
#include "tools/skingen/SkinElements.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orvan {
namespace {

const std::string kSkinDir = ORVAN_SKIN_DIR;

std::string lower(std::string s)
{
    // tolower is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are, since results are compared byte for byte. A file
    // that cannot be opened comes back as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string attribute(const TiXmlElement* e, const char* name)
{
    const char* v = e->Attribute(name);
    return v ? v : "";
}

// What the skin description offers, names lower-cased as the editor compares them.
struct SkinIndex {
    // instances, mutualInstances, controls and bitmaps hold lower-cased names; layouts, layers,
    // stringKeys and attributes keep the spelling of the file, so lookups in those are exact.
    // Layers are stored as layout/layer and controls as instance.widget.
    std::set<std::string> layouts, instances, mutualInstances, controls, bitmaps, layers, stringKeys, attributes;
    std::map<std::string, const TiXmlElement*> bitmapElements;
    // Points into the parsed document, which must live as long as the index. A group definition
    // used by several instances adds its widgets once for each of them.
    std::vector<const TiXmlElement*> widgets;
};

// Parses Skin.xml once for the whole suite and turns it into sets the tests can query. Both
// objects are static and shared, so a test must not change them.
class BuiltinSkin : public ::testing::Test {
protected:
    // Group definitions are collected first, because the groups in a layout refer to them by name.
    // Each layout group is then resolved to its definition, and the definition's widgets are
    // entered under the name of that instance.
    static void SetUpTestSuite()
    {
        document = new TiXmlDocument();
        const std::string text = readFile(kSkinDir + "/Skin.xml");
        document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        ASSERT_FALSE(document->Error()) << document->ErrorDesc();
        index = new SkinIndex();
        const TiXmlElement* root = document->FirstChildElement("VELTANEGUI");
        ASSERT_NE(root, nullptr);
        std::map<std::string, const TiXmlElement*> definitions;
        for (const TiXmlElement* g = root->FirstChildElement("GROUPLIST")->FirstChildElement("GROUP"); g;
             g = g->NextSiblingElement("GROUP"))
            definitions[lower(attribute(g, "NAME"))] = g;
        for (const TiXmlElement* b = root->FirstChildElement("BITMAPLIST")->FirstChildElement("BITMAP"); b;
             b = b->NextSiblingElement("BITMAP")) {
            index->bitmaps.insert(lower(attribute(b, "NAME")));
            index->bitmapElements[attribute(b, "NAME")] = b;
        }
        // Only the first STRINGLIST is read. Keys without text are left out, so the table check
        // reports them as missing.
        const TiXmlElement* strings = root->FirstChildElement("LANGUAGELIST")->FirstChildElement("STRINGLIST");
        for (const TiXmlElement* s = strings->FirstChildElement("STRING"); s; s = s->NextSiblingElement("STRING"))
            if (!attribute(s, "TEXT").empty())
                index->stringKeys.insert(attribute(s, "NAME"));
        for (const TiXmlElement* l = root->FirstChildElement("LAYOUTLIST")->FirstChildElement("LAYOUT"); l;
             l = l->NextSiblingElement("LAYOUT")) {
            index->layouts.insert(attribute(l, "NAME"));
            for (const TiXmlElement* layer = l->FirstChildElement("LAYER"); layer; layer = layer->NextSiblingElement("LAYER"))
                index->layers.insert(attribute(l, "NAME") + "/" + attribute(layer, "NAME"));
            for (const TiXmlElement* g = l->FirstChildElement("GROUP"); g; g = g->NextSiblingElement("GROUP")) {
                // With SRC the group is an instance of another definition: NAME LFO2 and SRC
                // UserLFO give the instance lfo2.userlfo and the definition userlfo. Without SRC
                // the name serves as both.
                const std::string src = attribute(g, "SRC");
                const std::string instance = lower(attribute(g, "NAME") + (src.empty() ? "" : "." + src));
                index->instances.insert(instance);
                auto definition = definitions.find(lower(src.empty() ? attribute(g, "NAME") : src));
                if (definition == definitions.end())
                    continue;
                // MUTUAL is read from the definition, so each instance of it counts as a radio
                // group.
                if (lower(attribute(definition->second, "MUTUAL")) == "true")
                    index->mutualInstances.insert(instance);
                for (const TiXmlElement* w = definition->second->FirstChildElement("WIDGET"); w;
                     w = w->NextSiblingElement("WIDGET")) {
                    index->controls.insert(instance + "." + lower(attribute(w, "NAME")));
                    index->widgets.push_back(w);
                    for (const TiXmlAttribute* a = w->FirstAttribute(); a; a = a->Next())
                        index->attributes.insert(a->Name());
                }
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete index;
        delete document;
    }

    static TiXmlDocument* document;
    static SkinIndex* index;
};

TiXmlDocument* BuiltinSkin::document = nullptr;
SkinIndex* BuiltinSkin::index = nullptr;

TEST_F(BuiltinSkin, DescriptionIsWellFormedForXmllint)
{
    // Runs the external xmllint, which must be on the path; it exits with 0 when the XML is well
    // formed. The quotes keep a path with spaces in one piece.
    const std::string command = "xmllint --noout '" + kSkinDir + "/Skin.xml'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// Goes from the table to the skin only, so what the skin has beyond the table is not reported.
// Layouts, layers, attributes and string keys must match in case as well; the other names are
// compared in lower case.
TEST_F(BuiltinSkin, EveryTableElementIsInTheSkin)
{
    for (const char* layout : {skin::kMainLayout, skin::kBacksideLayout})
        EXPECT_TRUE(index->layouts.count(layout)) << layout;
    EXPECT_TRUE(index->layers.count(std::string(skin::kMainLayout) + "/" + skin::kScreenLayer));
    std::map<std::string, const skin::GroupDef*> definitions;
    for (const skin::GroupDef& g : skin::groupDefs())
        definitions[g.name] = &g;
    for (const skin::InstanceDef& i : skin::instances()) {
        const std::string instance = lower(i.fullName());
        EXPECT_TRUE(index->instances.count(instance)) << instance;
        // at throws for an unknown definition, so an instance naming one fails the test instead of
        // dereferencing null.
        const skin::GroupDef& g = *definitions.at(i.definition());
        if (g.mutual) {
            EXPECT_TRUE(index->mutualInstances.count(instance)) << instance << " is not a radio group";
        }
        // One widget of the table can stand for several controls, and each needs its own entry in
        // the skin.
        for (const skin::WidgetDef& w : g.widgets)
            for (const std::string& control : skin::controlNames(w))
                EXPECT_TRUE(index->controls.count(instance + "." + lower(control))) << instance << "." << control;
    }
    for (const std::string& b : skin::lookedUpBitmaps())
        EXPECT_TRUE(index->bitmaps.count(lower(b))) << b;
    for (const std::string& a : skin::customAttributes())
        EXPECT_TRUE(index->attributes.count(a)) << a;
    for (const skin::StringDef& s : skin::strings())
        EXPECT_TRUE(index->stringKeys.count(s.key)) << s.key;
}

// Names read from the editor's lookups, kept apart from the table so a slip in the table shows.
TEST_F(BuiltinSkin, NamesTheEditorBindsAreThere)
{
    const char* groups[] = {"Library", "Modulation", "Arpeggiator", "TranceGate", "Frequency", "Mix", "Live",
        "System", "BusyStatus", "ModSelector", "Slot10.ModMatrixSlot", "LFO2.UserLFO_Synced", "LFO1.UserLFO_Free",
        "TranceGate_lib", "Freq_Oscilloscope", "IFX2.InsertFX", "IFX1.IFX_StereoEnhancer", "IFX2.IFX_AnalogPhaser",
        "Slot4.OscMatrixSlot_1UP", "Preset", "Readout", "Import", "Loading", "Rating", "Info", "Mem", "Author",
        "Logo", "Logo64", "FeatureEQSelector", "FeaturesOsc", "OutputEQ", "IFX_lib"};
    for (const char* g : groups)
        EXPECT_TRUE(index->instances.count(lower(g))) << g;
    const char* radios[] = {"ScreenSelector", "ModSelector", "Arpeggiator_selector", "TranceGate_selector",
        "FXSelector", "FeatureEQSelector", "FilterType", "FilterSlope", "DelayType", "ReverbType"};
    for (const char* r : radios)
        EXPECT_TRUE(index->mutualInstances.count(lower(r))) << r;
    // Each is an instance name followed by a widget name: Slot7.ModMatrixSlot.depth_nedit is the
    // widget depth_nedit in the instance Slot7.ModMatrixSlot.
    const char* controls[] = {"Modulation.pitchbendRange+_slider", "Modulation.velocityVolume-_nedit",
        "Slot7.ModMatrixSlot.depth_nedit", "LFO2.UserLFO.smooth_slider", "Arpeggiator.pattern",
        "Trancegate.pattern", "TranceGate_ext.fadeIn", "Freq_FFT.fft", "Freq_Oscilloscope.oscilloscope",
        "IFX2.IFX_Compressor.par7_slider", "Slot3.OscMatrixSlot_1UP.volume_1UP", "OutputEQ.eq4_q",
        "System.voiceLimit_nedit", "Contrast.screw", "Reverb.typeAdvance", "FilterModifier.disabled",
        "Output.vuR8", "MIDI.receiveLED", "Library.Category.context", "Library.Preset.renamer",
        "Preset.Name.context", "Rating.Rating", "Info.Voices_slider", "Live.contentMono", "BusyStatus.busy3",
        "Backside.warnings.Overwrite", "Backside.Return", "About.About", "FeaturesOsc.featureMatrix",
        "Mem.switchToAuthor", "IFX_lib.Preset.context", "Author.Author"};
    for (const char* c : controls)
        EXPECT_TRUE(index->controls.count(lower(c))) << c;
}

// Frames a widget's type draws from its bitmap: knobs sweep many, buttons show off and on,
// lamps unlit, lit and glow, sliders a track and a fill row of three tiles.
TEST_F(BuiltinSkin, EveryBitmapDecodesWithTheFramesItsWidgetsUse)
{
    std::map<std::string, std::unique_ptr<Bitmap>> decoded;
    for (const auto& [name, element] : index->bitmapElements) {
        // FILE lets a bitmap use a PNG of another name; without it, NAME is the file name.
        const std::string file = attribute(element, "FILE").empty() ? name : attribute(element, "FILE");
        const std::string png = readFile(kSkinDir + "/" + file + ".png");
        auto bitmap = std::make_unique<Bitmap>(name.c_str(), reinterpret_cast<const uint8_t*>(png.data()), png.size(), nullptr);
        // A picture without a size has to end the test here, before it is divided into frames.
        ASSERT_GT(bitmap->width(), 0) << name;
        // XS and YS give the frames across and down, 1 when absent. The picture has to divide
        // evenly: 96 pixels with XS 3 make frames 32 wide, while 97 would leave one over.
        const int xs = element->Attribute("XS") ? std::atoi(element->Attribute("XS")) : 1;
        const int ys = element->Attribute("YS") ? std::atoi(element->Attribute("YS")) : 1;
        EXPECT_EQ(bitmap->width() % xs, 0) << name;
        EXPECT_EQ(bitmap->height() % ys, 0) << name;
        bitmap->setColumns(xs);
        bitmap->setRows(ys);
        decoded[lower(name)] = std::move(bitmap);
    }
    for (const TiXmlElement* w : index->widgets) {
        const std::string bitmapName = lower(attribute(w, "BITMAP"));
        if (bitmapName.empty())
            continue;
        ASSERT_TRUE(decoded.count(bitmapName)) << attribute(w, "NAME") << " names a missing bitmap";
        const Bitmap& b = *decoded.at(bitmapName);
        const std::string type = attribute(w, "TYPE");
        const int frames = b.columns() * b.rows();
        const int width = std::atoi(attribute(w, "WIDTH").c_str()), height = std::atoi(attribute(w, "HEIGHT").c_str());
        // The type is tested before ENABLED, so a disabled LED still needs its 3 frames.
        if (type == "ANIMKNOB") {
            EXPECT_GE(frames, 32) << bitmapName;
        } else if (type == "LED") {
            EXPECT_EQ(frames, 3) << bitmapName;
        } else if (type == "SLIDER") {
            EXPECT_EQ(b.columns(), 3) << bitmapName;
            EXPECT_EQ(b.rows(), 2) << bitmapName;
            // Skips the size check below, as a slider's six tiles are pieces of the drawing and
            // not whole pictures of the widget.
            continue;
        } else if (lower(attribute(w, "ENABLED")) == "false" || bitmapName.rfind("mono_", 0) == 0) {
            // rfind with position 0 matches only at the start, so this branch also takes names
            // beginning with mono_.
            EXPECT_EQ(frames, 1) << bitmapName; // covers and pictures
        } else {
            EXPECT_EQ(frames, 2) << attribute(w, "NAME") << " (" << type << ") on " << bitmapName;
        }
        // One frame covers the widget exactly.
        EXPECT_EQ(b.frameWidth(), width) << attribute(w, "NAME");
        EXPECT_EQ(b.frameHeight(), height) << attribute(w, "NAME");
    }
}

TEST_F(BuiltinSkin, FontIsShippedUnchangedWithItsLicence)
{
    // Compared with EXPECT_TRUE so that a mismatch does not print two binary files. The reference
    // is the system's installed font, so that has to be present on the machine.
    EXPECT_TRUE(readFile(kSkinDir + "/DejaVuSans.ttf") == readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    EXPECT_NE(readFile(kSkinDir + "/DejaVuSans-LICENSE.txt").find("Bitstream"), std::string::npos);
}

// Follows the package from its raw bytes to its content: refused without the key, opened with it,
// its entries listed, then two entries extracted and checked.
TEST(BuiltinSkinPackage, LinkedPackageHoldsTheSkinAndNamesIt)
{
    const std::span<const uint8_t> package = builtinSkinPackage();
    ASSERT_GT(package.size(), 0u);
    EXPECT_TRUE(std::string(package.begin(), package.end()) == readFile(ORVAN_SKIN_PACKAGE))
        << "the installed skin package differs from the linked one";

    File plain;
    EXPECT_EQ(plain.openMemory(package.data(), int32_t(package.size())), nullptr) << "the package is not scrambled";

    File file;
    // The key has to be set before openMemory, which needs it to read the scrambled archive.
    file.setScrambleKey(ScrambleKey::skin);
    ASSERT_NE(file.openMemory(package.data(), int32_t(package.size())), nullptr);
    std::set<std::string> names;
    for (const ZipEntry* e = file.entries(); e; e = e->next)
        names.insert(e->name);
    EXPECT_TRUE(names.count("Skin.xml"));
    EXPECT_TRUE(names.count("Info.osd"));
    EXPECT_TRUE(names.count("DejaVuSans.ttf"));
    EXPECT_TRUE(names.count("knob.png"));

    int32_t size = 0;
    // Asked for in lower case although the entry is Skin.xml, so the lookup has to ignore case.
    // The extracted buffer is the caller's to give back with File::release.
    void* xml = file.extract("skin.xml", &size);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(std::string(static_cast<const char*>(xml), size_t(size)) == readFile(kSkinDir + "/Skin.xml"));
    File::release(xml);

    void* info = file.extract("Info.osd", &size);
    ASSERT_NE(info, nullptr);
    // The source buffer is released before the fields are checked, so the record must hold its own
    // copies of them.
    ContentInfo record{};
    readContentInfo(static_cast<const char*>(info), size, record);
    File::release(info);
    EXPECT_STREQ(record.name, skin::kSkinName);
    EXPECT_EQ(record.version, 2200);
    EXPECT_STREQ(record.description, "The built-in Orvan skin");
    // The skin list's picture: a PNG that decodes.
    const Bitmap picture("info", record.image, sizeof record.image, nullptr);
    EXPECT_EQ(picture.width(), 64);
}

} // namespace
} // namespace orvan
