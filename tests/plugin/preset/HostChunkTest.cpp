// The built plug-in through the test host: host chunks, the 36 parameters and the controller
// output, as a host sees them.

#include "plugin/model/ChunkDirectories.h"
#include "plugin/model/ChunkEntry.h"
#include "plugin/model/PresetChunk.h"
#include "plugin/model/PresetRecord.h"
#include "tools/testhost/Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orvan {
namespace {

using testhost::Plugin;

// Builds one instance at 44100 Hz with blocks of 256. If loading fails, the loader's message is
// reported and null comes back, so callers assert on the pointer before using it. The instance is
// not resumed here: tests that process audio or expect output call resume() themselves, and
// ControllerOutputOnlyWhileResumed relies on starting suspended.
std::unique_ptr<Plugin> loadOrvan()
{
    std::string error;
    auto plugin = Plugin::load(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", {}, &error);
    EXPECT_TRUE(plugin) << error;
    if (plugin) {
        plugin->setSampleRate(44100);
        plugin->setBlockSize(256);
    }
    return plugin;
}

// The data of one entry of a chunk, found by its stored key.
std::vector<uint8_t> entry(const std::vector<uint8_t>& chunk, const char* key, int32_t capacity = 512)
{
    std::vector<uint8_t> data(size_t(capacity), 0);
    // Entries start after a 272-byte header. A shorter chunk would put the start pointer beyond
    // the end pointer, so it gives an empty result instead.
    if (chunk.size() < 272)
        return {};
    const int32_t n = readChunkEntry(data.data(), key, capacity, chunk.data() + 272, chunk.data() + chunk.size());
    // readChunkEntry returns the stored size, which may exceed what was copied, so the result is
    // limited to the capacity. A key that is not found returns 0 and gives an empty vector.
    data.resize(size_t(std::min(n, capacity)));
    return data;
}

// A chunk of a record full of values that reading leaves as they are.
std::vector<uint8_t> richChunk(bool isPreset, uint32_t seed)
{
    auto r = std::make_unique<PresetRecord>();
    std::mt19937 gen(seed);
    // The fixed seed makes the bytes repeatable. Each later line replaces random bytes that would
    // not survive loading unchanged, so those lines must stay after this fill.
    for (size_t i = 0; i < sizeof(PresetRecord); ++i)
        r->bytes()[i] = uint8_t(gen());
    r->endian = 0;
    r->version = PresetRecord::kVersionCurrent;
    std::strcpy(r->prop.name, "Rich");
    for (int i = 0; i < 4; ++i) {
        // The whole field is zeroed first, otherwise random bytes would remain behind the
        // terminator and be stored with the name.
        std::memset(r->oscName(i), 0, PresetRecord::kOscNameSize);
        std::strcpy(r->oscName(i), "OSC/BASIC_SAW");
        // Layer i gets source i alone: layer 2 ends up with 0, 0, 1, 0.
        for (int j = 0; j < 4; ++j)
            r->layer[i].srcs[j] = int8_t(i == j);
        r->layer[i].amp[7] = 0;
        // The engine derives the playable byte from the layer's switch and its sources.
        r->layer[i].prop[1] = int8_t(r->layer[i].prop[0] != 0);
    }
    r->terminateTexts();
    r->bank.velocityCurve = 0;
    // Bound bytes within their parameters' ranges: binding limits the others.
    r->masterFilter[0] &= 1;
    // These thirteen bytes belong to the bound parameters with range 0 to 127 in kRows. Clearing
    // the top bit brings any byte into that range, for example -1 (0xFF) becomes 127.
    for (int8_t* b : {&r->masterFilter[2], &r->masterFilter[3], &r->masterDelay[2], &r->masterDelay[4],
                      &r->masterDelay[5], &r->masterDelay[6], &r->masterDelay[7], &r->reverb[2], &r->reverb[3],
                      &r->reverb[5], &r->reverb[6], &r->reverb[7], &r->prop.outputVolume})
        *b &= 0x7F;
    // Modifier bytes 1 to 7 are bound with range -127 to 127, so -128 is the one value that needs
    // replacing. Byte 0 has no parameter and keeps its random value.
    for (int k = 1; k < 8; ++k) {
        if (r->filterModifier[k] == -128)
            r->filterModifier[k] = -127;
        if (r->ampModifier[k] == -128)
            r->ampModifier[k] = -127;
    }
    std::memset(r->bank.skinName, 0, sizeof(r->bank.skinName));
    std::strcpy(r->bank.skinName, "ilsom 2"); // what a bank gets when its skin is not installed
    std::memset(r->bank.sectionLocks, 0, sizeof(r->bank.sectionLocks));
    std::memset(r->bank.moduleBytes, 0, sizeof(r->bank.moduleBytes));
    // The directories refer to the sections inside this record, so they must be built on the same
    // object that is written below.
    ChunkDirectories dirs;
    dirs.build(*r);
    PresetChunk chunk;
    void* out = nullptr;
    const int32_t n = chunk.write(*r, dirs, isPreset, &out);
    const uint8_t* p = static_cast<const uint8_t*>(out);
    // The bytes are copied into the result while the record and the chunk writer still exist; the
    // caller gets a vector of its own.
    return std::vector<uint8_t>(p, p + n);
}

// Entries compared one by one, so a difference names its section and byte.
void expectSameEntries(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want)
{
    // The loop is bounded by want alone, so equal sizes must be established before got is indexed.
    // The 272 header bytes are not compared here.
    ASSERT_EQ(got.size(), want.size());
    size_t at = 272;
    // The walk stops at an entry whose key starts with a zero byte, which is the end record, or
    // when less than a full entry header is left.
    while (at + 16 <= want.size() && want[at] != 0) {
        // A key of twelve characters has no terminator and its size field follows directly, so the
        // length is capped at 12.
        const std::string key(reinterpret_cast<const char*>(&want[at]), strnlen(reinterpret_cast<const char*>(&want[at]), 12));
        int32_t size;
        std::memcpy(&size, &want[at + 12], 4);
        // Header, data and padding are all compared. BANK_PROP with 290 data bytes pads to 304, so
        // with its 16-byte header the walk moves on by 320.
        const size_t total = 16 + size_t(paddedChunkSize(size));
        for (size_t i = 0; i < total; ++i)
            ASSERT_EQ(got[at + i], want[at + i]) << key << " byte " << int(i) - 16;
        at += total;
    }
    // The end record must be the last 16 bytes, so nothing can follow it unnoticed.
    EXPECT_EQ(at + 16, want.size());
}

TEST(HostChunkTest, ChunksRoundTripBetweenInstances)
{
    for (bool isPreset : {true, false}) {
        SCOPED_TRACE(isPreset ? "preset" : "bank");
        auto a = loadOrvan();
        auto b = loadOrvan();
        ASSERT_TRUE(a && b);
        const std::vector<uint8_t> sent = richChunk(isPreset, 17);
        EXPECT_EQ(a->setChunk(sent, isPreset), intptr_t(sent.size()));
        const std::vector<uint8_t> fromA = a->getChunk(isPreset);
        // The bank chunk is 320 bytes longer, which is exactly one padded BANK_PROP entry: 16 +
        // 304.
        ASSERT_EQ(fromA.size(), isPreset ? 8800u : 9120u);
        // The sixteenth byte compared is the literal's own terminator: "ORVAN2 Preset" has 13
        // characters, two zeros are written out and the compiler adds the last.
        EXPECT_EQ(std::memcmp(fromA.data(), isPreset ? "ORVAN2 Preset\0\0" : "ORVAN2 Bank\0\0\0\0", 16), 0);
        // The instance gives back what it was given, the random bytes aside.
        expectSameEntries(fromA, sent);

        // The second instance receives what the first one wrote, not the original chunk, so a
        // change that only appears on a second pass is caught too.
        b->setChunk(fromA, isPreset);
        const std::vector<uint8_t> fromB = b->getChunk(isPreset);
        expectSameEntries(fromB, fromA);
        EXPECT_EQ(b->programName(), "Rich");
        EXPECT_TRUE(a->violations().empty());
        EXPECT_TRUE(b->violations().empty());
    }
}

// The built-in skin is always installed, so a bank naming it keeps the name as written.
TEST(HostChunkTest, BankNamingTheBuiltInSkinComesBackUnchanged)
{
    auto a = loadOrvan();
    auto b = loadOrvan();
    ASSERT_TRUE(a && b);
    const std::vector<uint8_t> sent = a->getChunk(false);
    // The default capacity of 512 is larger than the section, so the size checked next is the
    // stored one and not a cut.
    const std::vector<uint8_t> bank = entry(sent, "BANK_PROP");
    ASSERT_EQ(bank.size(), 290u);
    // The skin name sits at byte 206 of the section. The comparison is case-sensitive: the capital
    // letter tells this name from the "ilsom 2" that richChunk writes.
    EXPECT_STREQ(reinterpret_cast<const char*>(&bank[206]), "Ilsom 2");
    EXPECT_EQ(b->setChunk(sent, false), intptr_t(sent.size()));
    expectSameEntries(b->getChunk(false), sent);
}

TEST(HostChunkTest, AFreshInstanceHasTheInitialPresetAndBankDefaults)
{
    auto a = loadOrvan();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->programName(), "Warm Saw");
    const std::vector<uint8_t> bank = entry(a->getChunk(false), "BANK_PROP");
    ASSERT_EQ(bank.size(), 290u);
    // Two-byte fields are stored low byte first: 440 is 0x01B8, so the bytes are 0xB8 and 0x01.
    EXPECT_EQ(bank[0] | bank[1] << 8, 440);
    EXPECT_EQ(bank[2] | bank[3] << 8, 32);
    EXPECT_EQ(bank[6], 1);
    EXPECT_EQ(bank[7], 1);
    EXPECT_EQ(bank[10], 127);
    EXPECT_EQ(bank[11], 42);
    EXPECT_EQ(bank[283], 1);
    // The key is cut to the twelve characters an entry can hold. The bytes are 0x0898, or 2200,
    // low byte first, and comparing whole vectors also fixes the size at four.
    EXPECT_EQ(entry(a->getChunk(true), "PRESET_VERSI"), (std::vector<uint8_t>{0x98, 0x08, 0, 0}));
    // A name that is too long is cut, not refused: of 30 characters, 23 come back.
    a->setProgramName(std::string(30, 'n'));
    EXPECT_EQ(a->programName(), std::string(23, 'n'));
}

// What the host should see for one parameter. For a bound one, key and byte name the place in the
// preset chunk that holds its value as a signed byte.
struct ParameterRow {
    const char* shortName;
    const char* longName;
    int controller; // -1 none
    int minimum, maximum;
    const char* key; // bound section, null for unbound
    int byte;
};

// The position in this table is the parameter index, and the tests below use those numbers
// directly: 0 is the switch, 1 the cutoff, 13 the output volume, 14 the first modifier. 28 rows
// are bound and 21 of them have a controller.
const ParameterRow kRows[36] = {
    {"mstFlt", "Filter.enabled", -1, 0, 1, "MASTER_FLT", 0},
    {"mstCut", "Filter.cutoff", 74, 0, 127, "MASTER_FLT", 2},
    {"mstRes", "Filter.resonance", 71, 0, 127, "MASTER_FLT", 3},
    {"delMix", "Delay.mix", 94, 0, 127, "MASTER_DLY", 2},
    {"delMod", "Delay.modulation", -1, 0, 127, "MASTER_DLY", 7},
    {"delFbk", "Delay.feedback", 25, 0, 127, "MASTER_DLY", 4},
    {"delLow", "Delay.lowCut", -1, 0, 127, "MASTER_DLY", 6},
    {"delHigh", "Delay.highCut", 26, 0, 127, "MASTER_DLY", 5},
    {"revMix", "Reverb.mix", 91, 0, 127, "MASTER_REV", 2},
    {"revMod", "Reverb.modulation", -1, 0, 127, "MASTER_REV", 7},
    {"revDec", "Reverb.decay", 27, 0, 127, "MASTER_REV", 3},
    {"revLow", "Reverb.lowCut", -1, 0, 127, "MASTER_REV", 5},
    {"revHigh", "Reverb.highCut", -1, 0, 127, "MASTER_REV", 6},
    {"output", "Output.volume", 9, 0, 127, "PRESET_PROP", 33},
    {"fmodEnv", "FilterModifier.envMod", 44, -127, 127, "FILTER_MOD", 1},
    {"fmodCut", "FilterModifier.cutoff", 45, -127, 127, "FILTER_MOD", 2},
    {"fmodRes", "FilterModifier.resonance", 46, -127, 127, "FILTER_MOD", 3},
    {"fmodAtt", "FilterModifier.attack", 28, -127, 127, "FILTER_MOD", 4},
    {"fmodDec", "FilterModifier.decay", 29, -127, 127, "FILTER_MOD", 5},
    {"fmodSus", "FilterModifier.sustain", 30, -127, 127, "FILTER_MOD", 6},
    {"fmodRel", "FilterModifier.release", 31, -127, 127, "FILTER_MOD", 7},
    {"amodPan", "AmpModifier.pan", 10, -127, 127, "AMP_MOD", 1},
    {"amodSpk", "AmpModifier.spike", -1, -127, 127, "AMP_MOD", 2},
    {"amodSpr", "AmpModifier.spread", 8, -127, 127, "AMP_MOD", 3},
    {"amodAtt", "AmpModifier.attack", 73, -127, 127, "AMP_MOD", 4},
    {"amodDec", "AmpModifier.decay", 75, -127, 127, "AMP_MOD", 5},
    {"amodSus", "AmpModifier.sustain", 24, -127, 127, "AMP_MOD", 6},
    {"amodRel", "AmpModifier.release", 72, -127, 127, "AMP_MOD", 7},
    {"autSrc1", "Internal.Automation1", -1, 0, 127, nullptr, 0},
    {"autSrc2", "Internal.Automation2", -1, 0, 127, nullptr, 0},
    {"autSrc3", "Internal.Automation3", -1, 0, 127, nullptr, 0},
    {"autSrc4", "Internal.Automation4", -1, 0, 127, nullptr, 0},
    {"autSrc5", "Internal.Automation5", -1, 0, 127, nullptr, 0},
    {"autSrc6", "Internal.Automation6", -1, 0, 127, nullptr, 0},
    {"autSrc7", "Internal.Automation7", -1, 0, 127, nullptr, 0},
    {"autSrc8", "Internal.Automation8", -1, 0, 127, nullptr, 0},
};

TEST(HostChunkTest, EveryParameterAsTheHostSeesIt)
{
    auto p = loadOrvan();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->effect()->numParams, 36);
    for (int i = 0; i < 36; ++i) {
        const ParameterRow& row = kRows[i];
        SCOPED_TRACE(row.longName);
        EXPECT_EQ(p->parameterName(i), row.shortName);
        EXPECT_LE(p->parameterName(i).size(), 7u);
        EXPECT_EQ(p->parameterLabel(i), "");
        vst::VstParameterProperties props{};
        ASSERT_TRUE(p->parameterProperties(i, props));
        EXPECT_STREQ(props.label, row.longName);
        EXPECT_STREQ(props.shortLabel, row.shortName);
        EXPECT_EQ(props.flags, i == 0 ? vst::kVstParameterIsSwitch : 0);

        const int range = row.maximum - row.minimum;
        for (float v : {0.0f, 0.25f, 0.5f, 0.999f, 1.0f}) {
            p->setParameter(i, v);
            // The 0.99999 gives every integer an almost equal share of 0..1 while 1.0 still ends
            // on the maximum. With range 127, 0.5 gives 63.999995 and so 63; with range 254, 0.5
            // gives 127.499995, cut to 127, and adding the minimum of -127 gives 0.
            const int integer = int(std::trunc(double(v) * (range + 0.99999))) + row.minimum;
            const std::string display = p->parameterDisplay(i);
            if (i == 0)
                EXPECT_EQ(display, integer ? "enabled" : "bypass") << v;
            else
                EXPECT_EQ(display, std::to_string(integer)) << v;
            if (row.key) {
                // A new chunk is fetched after each change, so this checks the stored byte and not
                // just the value the parameter reports.
                const std::vector<uint8_t> section = entry(p->getChunk(true), row.key);
                ASSERT_GT(section.size(), size_t(row.byte));
                EXPECT_EQ(int8_t(section[size_t(row.byte)]), integer) << v;
                // Read back from the byte: the integer's share of 0..1.
                EXPECT_FLOAT_EQ(p->getParameter(i), float(integer - row.minimum) / float(range));
            } else {
                EXPECT_FLOAT_EQ(p->getParameter(i), v); // unbound: the value itself
            }
        }
    }
    // Index 36 is the first one past the end. Names and displays come back empty, properties are
    // refused and the value reads as 0.
    EXPECT_EQ(p->parameterName(36), "");
    vst::VstParameterProperties props{};
    EXPECT_FALSE(p->parameterProperties(36, props));
    EXPECT_FALSE(p->parameterProperties(-1, props));
    EXPECT_EQ(p->getParameter(36), 0.0f);
    p->setParameter(36, 1.0f); // ignored
    EXPECT_EQ(p->parameterDisplay(36), "");
}

TEST(HostChunkTest, QuantiserEdgesAndHostValuesOutsideTheRange)
{
    auto p = loadOrvan();
    ASSERT_TRUE(p);
    struct Case {
        int index;
        float value;
        const char* key;
        int byte;
        int8_t stored;
    };
    // Each row gives an index, the value the host sets and the byte expected in the section.
    // Values outside 0..1 land on the nearest end of the range, and NaN is stored as 0.
    const Case cases[] = {
        {1, 0.5f, "MASTER_FLT", 2, 63},    {1, 1.0f, "MASTER_FLT", 2, 127},
        {14, 0.0f, "FILTER_MOD", 1, -127}, {14, 1.0f, "FILTER_MOD", 1, 127},
        {14, 0.5f, "FILTER_MOD", 1, 0},    {13, 0.5f, "PRESET_PROP", 33, 63},
        {1, 1.5f, "MASTER_FLT", 2, 127},   {1, -0.5f, "MASTER_FLT", 2, 0}, // clamped, not wrapped
        {14, 7.0f, "FILTER_MOD", 1, 127},  {14, -3.0f, "FILTER_MOD", 1, -127},
        {1, std::nanf(""), "MASTER_FLT", 2, 0},
        {0, 1.0f, "MASTER_FLT", 0, 1},     {0, 0.0f, "MASTER_FLT", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.value);
        p->setParameter(c.index, c.value);
        const std::vector<uint8_t> section = entry(p->getChunk(true), c.key);
        ASSERT_GT(section.size(), size_t(c.byte));
        EXPECT_EQ(int8_t(section[size_t(c.byte)]), c.stored);
        const float v = p->getParameter(c.index);
        // NaN fails both comparisons, so these lines also prove that the NaN row does not come
        // back as NaN.
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    p->setParameter(13, 0.5f);
    EXPECT_EQ(p->parameterDisplay(13), "63");
    p->setParameter(0, 1.0f);
    EXPECT_EQ(p->parameterDisplay(0), "enabled");
    p->setParameter(0, 0.0f);
    EXPECT_EQ(p->parameterDisplay(0), "bypass");
}

TEST(HostChunkTest, DisplayOfAValueTheHostPasses)
{
    auto p = loadOrvan();
    ASSERT_TRUE(p);
    // The stored value is set apart from the values passed for this parameter below, so an answer
    // made from the stored one would be noticed.
    p->setParameter(13, 0.0f);
    struct Case {
        int32_t index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {13, 1.0f, "127"}, {13, 0.5f, "63"}, {14, 0.0f, "-127"}, {0, 1.0f, "enabled"}, {36, 1.0f, ""},
    };
    for (const Case& c : cases) {
        char text[256] = {};
        // The buffer works both ways: the host places the float in its first four bytes and the
        // text is written over it.
        std::memcpy(text, &c.value, sizeof(float));
        // The top bit of the index marks the call as carrying a value: 13 is sent as 0x8000000D.
        // The bit is set in unsigned arithmetic because it is the sign bit of int32_t.
        p->dispatch(vst::effGetParamDisplay, int32_t(uint32_t(c.index) | 0x80000000u), 0, text);
        EXPECT_STREQ(text, c.text) << c.index;
    }
    EXPECT_EQ(p->parameterDisplay(13), "0"); // the stored value is untouched
}

TEST(HostChunkTest, ControllerMovesItsParameter)
{
    auto p = loadOrvan();
    ASSERT_TRUE(p);
    p->resume();
    p->setParameter(1, 0.0f);
    p->controlChange(0, 74, 127, 5); // any channel
    p->processBlock(256);
    EXPECT_FLOAT_EQ(p->getParameter(1), 1.0f);
    // 14 is also the index of the first modifier parameter, so this would expose a mix-up of
    // controller numbers and parameter indices.
    p->controlChange(0, 14, 127); // 14 is no parameter's controller
    p->processBlock(256);
    EXPECT_FLOAT_EQ(p->getParameter(1), 1.0f);
}

// Binding after a chunk reports every bound parameter; while resumed the ones with a
// controller also go out as controller messages, and while suspended nothing goes out.
TEST(HostChunkTest, ControllerOutputOnlyWhileResumed)
{
    auto p = loadOrvan();
    ASSERT_TRUE(p);
    auto chunk = richChunk(true, 3);
    auto r = std::make_unique<PresetRecord>();
    r->clear();
    ChunkDirectories dirs;
    dirs.build(*r);
    // The random chunk is unpacked into a record so that single fields can be set. The directories
    // already refer to this record, so the changes below are written without building them again.
    readChunkEntries(dirs.preset, chunk.data() + 272, chunk.data() + chunk.size());
    r->masterFilter[2] = 127; // Filter.cutoff at 1.0
    r->masterDelay[7] = 50;   // Delay.modulation has no controller
    PresetChunk writer;
    void* out = nullptr;
    const int32_t n = writer.write(*r, dirs, true, &out);
    chunk.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + n);

    // Clearing the records just before each load ties the counts below to that load alone.
    p->clearRecords();
    p->setChunk(chunk, true);
    EXPECT_TRUE(p->outputEvents().empty());
    EXPECT_EQ(p->automation().size(), 28u);

    p->resume();
    p->clearRecords();
    // The same chunk is loaded again, so the messages expected below must go out although no
    // parameter value changes.
    p->setChunk(chunk, true);
    const std::vector<testhost::OutputEvent> events = p->outputEvents();
    int withController = 0;
    for (const ParameterRow& row : kRows)
        withController += row.key && row.controller >= 0;
    ASSERT_EQ(int(events.size()), withController);
    bool sawCutoff = false;
    for (const testhost::OutputEvent& e : events) {
        EXPECT_EQ(e.type, vst::kVstMidiType);
        EXPECT_EQ(e.deltaFrames, 0);
        // 0xB0 is a control change on the first MIDI channel; the next two bytes are the
        // controller number and its value.
        EXPECT_EQ(e.midi[0], 0xB0);
        if (e.midi[1] == 74) {
            sawCutoff = true;
            EXPECT_EQ(e.midi[2], 127);
        }
    }
    EXPECT_TRUE(sawCutoff);
    p->suspend();
    p->clearRecords();
    p->setChunk(chunk, true);
    EXPECT_TRUE(p->outputEvents().empty());
}

TEST(HostChunkTest, HostileChunksLoadWithoutHarm)
{
    auto p = loadOrvan();
    ASSERT_TRUE(p);
    std::vector<uint8_t> good = richChunk(false, 5);
    std::vector<std::vector<uint8_t>> chunks;
    chunks.push_back({});
    // 300 bytes hold the 272-byte header, the first entry's 16-byte header and 12 bytes after it.
    chunks.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 300));
    std::vector<uint8_t> huge = good;
    // The size is stored low byte first, so byte 3 of the field is its highest.
    huge[272 + 12 + 3] = 0x7F; // the first entry claims 2 GB
    chunks.push_back(huge);
    std::vector<uint8_t> garbage(5000);
    std::mt19937 gen(1);
    for (uint8_t& b : garbage)
        b = uint8_t(gen());
    chunks.push_back(garbage);
    for (const auto& c : chunks) {
        // Each input is offered as a preset and as a bank. setChunk reports the full length even
        // for bytes it cannot use, and afterwards the instance must still produce a bank chunk of
        // the normal size.
        for (bool isPreset : {true, false})
            EXPECT_EQ(p->setChunk(c, isPreset), intptr_t(c.size()));
        EXPECT_EQ(p->getChunk(false).size(), 9120u);
    }
    EXPECT_TRUE(p->violations().empty());
}

} // namespace
} // namespace orvan
