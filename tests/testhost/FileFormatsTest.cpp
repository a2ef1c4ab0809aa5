// The score, MIDI file, program file and WAV formats of the test host.

#include "TestSupport.h"
#include "platform/vst/VstAbi.h"
#include "tools/testhost/MidiFileReader.h"
#include "tools/testhost/ProgramFile.h"
#include "tools/testhost/ScoreReader.h"
#include "tools/testhost/WavWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace orvan::testhost {
namespace {

using Bytes = std::vector<uint8_t>;
using Midi = std::array<uint8_t, 3>;

// Feeds the readers small inputs built in memory and compares the results with hand-worked values.
// Scores and MIDI files both end up as a sequence of three-byte messages stamped in seconds, so
// their tests share one form of expectation. The byte builders below write big-endian MIDI and
// program files, which tests then damage on purpose. Refusals are checked by catching
// std::runtime_error and looking for a telling part of its message. The WAV writer is checked
// through sox and also byte by byte.
void appendBigEndian(Bytes& out, uint32_t v, int bytes)
{
    // The count is lowered before the body uses it, so the highest byte goes first: 480 in two
    // bytes gives 480 >> 8 = 0x01, then 0xE0. More than 4 bytes would shift a 32-bit value too
    // far.
    while (bytes--)
        out.push_back(static_cast<uint8_t>(v >> (8 * bytes)));
}

TEST(Score, KeysByNameAndNumber)
{
    // C4 is 60, so a key is 12 × (octave + 1) plus its semitone: F#3 is 48 + 6 = 54 and Bb2 is 36
    // + 10 = 46. The range ends at G9 = 127; G#9 would be 128 and gives no key, as do an unknown
    // letter, a missing octave and empty text.
    const struct {
        const char* text;
        std::optional<int> key;
    } cases[] = {{"60", 60}, {"C4", 60}, {"A4", 69}, {"F#3", 54}, {"Bb2", 46}, {"C-1", 0}, {"G9", 127},
                 {"G#9", std::nullopt}, {"128", std::nullopt}, {"H3", std::nullopt}, {"C", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(parseKey(c.text), c.key) << c.text;
}

TEST(Score, EveryEventKindInBeatsAndSeconds)
{
    // At 120 bpm a beat lasts 0.5 s, while a time with the suffix s is already in seconds: both
    // "1" and "0.5s" land at 0.5. Without ch= an event goes to channel 1.
    const MidiSequence events = readScore("# a comment line\n"
                                          "0     on   C4 100        # trailing comment\n"
                                          "1     off  60\n"
                                          "0.5s  cc   64 127 ch=2\n"
                                          "2     bend -8192\n"
                                          "2     bend 8191 ch=16\n"
                                          "3     note C3,E3 90 1\n",
                                          120.0);
    // Channels are counted from 1 in the text and from 0 in the status byte: ch=2 gives 0xB1. A
    // bend is shifted by 8192 and split into two 7-bit halves, low first, so -8192 becomes 0, 0
    // and 8191 becomes 127, 127. The chord turns into two note-ons and, one beat later, two
    // note-offs.
    const std::vector<std::pair<double, Midi>> expected = {
        {0.0, {0x90, 60, 100}}, {0.5, {0x80, 60, 0}}, {0.5, {0xB1, 64, 127}}, {1.0, {0xE0, 0, 0}},
        {1.0, {0xEF, 127, 127}}, {1.5, {0x90, 48, 90}},      {1.5, {0x90, 52, 90}}, {2.0, {0x80, 48, 0}},
        {2.0, {0x80, 52, 0}},
    };
    // Stops here on a mismatch, since the loop indexes both lists together.
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_DOUBLE_EQ(events[i].seconds, expected[i].first) << i;
        EXPECT_EQ(events[i].bytes, expected[i].second) << i;
    }
}

TEST(Score, NoteOffComesBeforeANoteOnAtTheSameTime)
{
    // At 60 bpm the first note ends at 1.0 s, just as the second starts on the same key. The other
    // order would let the old note's release cut off the new note.
    const MidiSequence events = readScore("0 note 60 100 1\n1 note 60 100 1\n", 60.0);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].bytes[0], 0x80);
    EXPECT_EQ(events[2].bytes[0], 0x90);
}

TEST(Score, ErrorsNameTheLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"0 on 60\n", "line 1"},           {"\n\n-1 on 60 100\n", "line 3: bad time"},
        {"0 on 60 128\n", "bad velocity"}, {"0 cc 128 0\n", "bad controller"},
        {"0 bend 9000\n", "bend must be"}, {"0 on X9 100\n", "bad key"},
        {"0 on 60 1 ch=17\n", "channel"},  {"0 strum 60\n", "unknown event"},
        {"1x on 60 1\n", "bad time"},
    };
    for (const auto& c : cases) {
        try {
            // Must throw; coming back from the call is itself the failure.
            readScore(c.text, 120.0);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Score, TheDemoPhraseReads)
{
    const MidiSequence events = readScoreFile(std::string(ORVAN_SOURCE_DIR) + "/tools/testhost/phrases/demo.txt", 110.0);
    // Also guards the call to back() below, which needs a non-empty sequence.
    ASSERT_GT(events.size(), 40u);
    EXPECT_LE(events.back().seconds, 8.0);
    int held = 0;
    // The mask drops the channel. Each note-on adds one and each note-off takes one away; other
    // messages count as nothing.
    for (const auto& e : events)
        held += (e.bytes[0] & 0xF0) == 0x90 ? 1 : (e.bytes[0] & 0xF0) == 0x80 ? -1 : 0;
    EXPECT_EQ(held, 0); // every note ends within the phrase
}

// A standard MIDI file: a tempo track and a note track with running status.
Bytes makeMidiFile(uint16_t format, uint16_t tracks)
{
    // A tempo event holds microseconds per beat in three bytes: 0x07A120 is 500000 and 0x0F4240 is
    // 1000000.
    Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // 120 bpm at tick 0
                   0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, // 60 bpm at tick 480
                   0x00, 0xFF, 0x2F, 0x00};
    // The delta 0x81 0x70 is 128 + 112 = 240 ticks. Ticks are converted piecewise: 480 at 120 bpm
    // give 0.5 s, the next 480 at 60 bpm add 1 s, and the last 240 add 0.5 s, hence the times
    // noted beside the events.
    Bytes notes = {0x00, 0xFF, 0x03, 0x02, 'h', 'i',                // a track name to skip
                   0x00, 0x90, 60, 100,                             // note on at 0
                   0x83, 0x60, 60, 0,                               // running status: velocity 0 at 480 (0.5 s)
                   0x00, 0xF0, 0x02, 0x7E, 0xF7,                    // system exclusive to skip
                   0x83, 0x60, 0xB1, 7, 90,                         // controller at 960 (1.5 s)
                   0x81, 0x70, 0xE1, 0x00, 0x40,                    // bend at 1200 (2 s)
                   0x00, 0xFF, 0x2F, 0x00};
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    appendBigEndian(file, format, 2);
    appendBigEndian(file, tracks, 2);
    appendBigEndian(file, 480, 2);
    // Takes the chunk length from the body, so the event lists above can be edited without
    // adjusting a count.
    auto track = [&](const Bytes& body) {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        appendBigEndian(file, static_cast<uint32_t>(body.size()), 4);
        file.insert(file.end(), body.begin(), body.end());
    };
    if (tracks == 1) {
        // The last 4 bytes are the end-of-track event. Left in, it would end the merged track
        // before the notes.
        Bytes merged(tempo.begin(), tempo.end() - 4); // one track: tempo events then the notes
        merged.insert(merged.end(), notes.begin(), notes.end());
        // Both tempo events come first in that track; the note deltas restart after them.
        track(merged);
    } else {
        // Two chunks are written here whatever count the header claims, so pass 2 for a consistent
        // file.
        track(tempo);
        track(notes);
    }
    return file;
}

TEST(MidiFile, TypeOneMergesTracksUnderTheTempoMap)
{
    const MidiSequence events = readMidiFile(makeMidiFile(1, 2));
    // The note-on with velocity 0 keeps its 0x90 status and is not rewritten as a note-off. Tempo,
    // track name and system exclusive leave no events.
    const std::vector<std::pair<double, Midi>> expected = {
        {0.0, {0x90, 60, 100}}, {0.5, {0x90, 60, 0}}, {1.5, {0xB1, 7, 90}}, {2.0, {0xE1, 0, 64}}};
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_NEAR(events[i].seconds, expected[i].first, 1e-9) << i;
        EXPECT_EQ(events[i].bytes, expected[i].second) << i;
    }
}

TEST(MidiFile, TypeZeroReadsItsOneTrack)
{
    // In the single track the notes start after the second tempo event, at tick 480 (0.5 s).
    const MidiSequence events = readMidiFile(makeMidiFile(0, 1));
    // The second event comes 480 ticks after the first, now wholly at 60 bpm, so it lies a full
    // second later.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_NEAR(events[0].seconds, 0.5, 1e-9);
    EXPECT_NEAR(events[1].seconds, 1.5, 1e-9);
}

TEST(MidiFile, DamagedOrUnsupportedFilesAreRefused)
{
    Bytes good = makeMidiFile(1, 2);
    // Removes the end-of-track event, the bend and the last controller byte, so the track's stated
    // length runs beyond the data.
    Bytes truncated(good.begin(), good.end() - 10);
    Bytes typeTwo = makeMidiFile(2, 2);
    Bytes missingTrack = makeMidiFile(1, 2);
    // Low byte of the header's track count: three are promised and two are present.
    missingTrack[11] = 3;
    Bytes junk = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    const struct {
        const Bytes* data;
        const char* message;
    } cases[] = {{&truncated, "ends inside"}, {&typeTwo, "type 2"}, {&missingTrack, "2 of 3 tracks"}, {&junk, "MThd"}};
    for (const auto& c : cases) {
        try {
            readMidiFile(*c.data);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Builds a chunk-style program or bank file. A sizeField of -1 stands for the chunk's true size;
// another value is written as given, to produce a damaged file. A magic other than FPCh gets the
// longer bank header.
Bytes makeProgramFile(const char* fxMagic, const char* id, const Bytes& chunk, int64_t sizeField = -1)
{
    Bytes file = {'C', 'c', 'n', 'K'};
    const bool program = std::string(fxMagic) == "FPCh";
    const size_t header = program ? 60 : 160;
    // The outer size leaves out the first 8 bytes, the magic and the size field itself.
    appendBigEndian(file, static_cast<uint32_t>(header - 8 + chunk.size()), 4);
    file.insert(file.end(), fxMagic, fxMagic + 4);
    appendBigEndian(file, 1, 4);
    file.insert(file.end(), id, id + 4);
    appendBigEndian(file, 0x02020000, 4);
    appendBigEndian(file, program ? 36 : 1, 4);
    if (program) {
        // The array is padded with zeros to 28 bytes, so the name field has its full width and the
        // chunk size lands at offset 56.
        const char name[28] = "Warm Pad";
        file.insert(file.end(), name, name + 28);
    } else {
        // Zero-fills up to offset 156; the 4-byte chunk size then completes the 160-byte bank
        // header.
        file.resize(156, 0);
    }
    // The 64-bit parameter keeps -1 apart from real sizes. The cast turns -2 into 0xFFFFFFFE.
    appendBigEndian(file, static_cast<uint32_t>(sizeField != -1 ? sizeField : static_cast<int64_t>(chunk.size())), 4);
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

TEST(ProgramFileFormat, ProgramAndBankChunksAtTheirOffsets)
{
    const Bytes chunk = {9, 8, 7, 6, 5};
    const ProgramFile program = readProgramFile(makeProgramFile("FPCh", "ORVA", chunk));
    EXPECT_TRUE(program.preset);
    EXPECT_EQ(program.fxID, vst::fourCharCode("ORVA"));
    EXPECT_EQ(program.fxVersion, 0x02020000);
    // The zero padding of the field must not show up in the name.
    EXPECT_EQ(program.name, "Warm Pad");
    EXPECT_EQ(program.chunk, chunk);
    const Bytes bankBytes = makeProgramFile("FBCh", "ORVA", chunk);
    // Checks the builder itself first, so a wrong offset in the helper is not mistaken for a fault
    // of the reader.
    ASSERT_EQ(bankBytes.size(), 160u + chunk.size());
    const ProgramFile bank = readProgramFile(bankBytes);
    EXPECT_FALSE(bank.preset);
    EXPECT_EQ(bank.chunk, chunk);
}

TEST(ProgramFileFormat, RefusesOtherFormsAndShortFiles)
{
    const Bytes chunk(16, 1);
    const Bytes bank = makeProgramFile("FBCh", "ORVA", chunk);
    // The chunk has 16 bytes, so 17 is the smallest size that is too large. The 100-byte piece
    // ends inside the 160-byte bank header, and the 3-byte one inside the magic.
    const struct {
        Bytes data;
        const char* message;
    } cases[] = {
        {makeProgramFile("FxCk", "ORVA", chunk), "chunk form"},
        {makeProgramFile("FPCh", "ORVA", chunk, 17), "runs past the end"},
        {makeProgramFile("FBCh", "ORVA", chunk, -2), "runs past the end"}, // a negative size
        {Bytes(bank.begin(), bank.begin() + 100), "cut short"},
        {Bytes{'C', 'c', 'n'}, "CcnK"},
    };
    for (const auto& c : cases) {
        try {
            readProgramFile(c.data);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Wav, SoxReadsBothFormats)
{
    const std::string dir = test::scratchDirectory("wav");
    std::vector<std::vector<float>> channels(2, std::vector<float>(4410));
    // 4410 frames are 0.1 s. Channel 0 is a square wave of ±0.5, so its peak and its RMS are both
    // 0.5; channel 1 has a single sample beyond full scale at frame 10.
    for (size_t i = 0; i < 4410; ++i) {
        channels[0][i] = (i % 100 < 50) ? 0.5f : -0.5f;
        channels[1][i] = (i == 10) ? 2.0f : 0.0f; // clipped to full scale in 16 bits
    }
    const struct {
        WavFormat format;
        const char* encoding;
        const char* bits;
        size_t dataOffset;
    } cases[] = {{WavFormat::Pcm16, "Signed Integer PCM", "16-bit", 44}, {WavFormat::Float32, "Floating Point PCM", "32-bit", 58}};
    for (const auto& c : cases) {
        const std::string path = dir + "/out.wav";
        writeWav(path, channels, 44100, c.format);
        const auto info = test::run("soxi " + test::quote(path));
        ASSERT_EQ(info.status, 0) << info.output;
        EXPECT_NE(info.output.find("Channels       : 2"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Sample Rate    : 44100"), std::string::npos);
        EXPECT_NE(info.output.find("00:00:00.10 = 4410 samples"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find(c.encoding), std::string::npos) << info.output;
        EXPECT_NE(info.output.find(c.bits), std::string::npos) << info.output;
        // remix picks out one channel, which would reveal swapped or wrongly interleaved channels.
        // The tolerance leaves room for 16-bit rounding.
        const auto left = test::run("sox " + test::quote(path) + " -n remix 1 stat");
        EXPECT_NEAR(test::soxStat(left.output, "Maximum amplitude"), 0.5, 1e-3) << left.output;
        EXPECT_NEAR(test::soxStat(left.output, "RMS     amplitude"), 0.5, 1e-3) << left.output;
        const auto right = test::run("sox " + test::quote(path) + " -n remix 2 stat");
        EXPECT_NEAR(test::soxStat(right.output, "Maximum amplitude"), 1.0, 1e-3) << right.output;
        // Float samples keep values beyond full scale (sox clips them when it reads).
        const Bytes data = readBinaryFile(path);
        // The exact size rules out stray bytes after the samples: 44 + 17640 for 16 bits, 58 +
        // 35280 for float.
        ASSERT_EQ(data.size(), c.dataOffset + 4410 * 2 * (c.format == WavFormat::Pcm16 ? 2 : 4));
        if (c.format == WavFormat::Float32) {
            float sample;
            // Frames are interleaved, so channel 1 of frame 10 is sample 10 × 2 + 1 = 21. It
            // starts at byte 58 + 84 = 142, which is not a multiple of 4, hence memcpy and not a
            // float pointer.
            std::memcpy(&sample, data.data() + c.dataOffset + (10 * 2 + 1) * 4, 4);
            EXPECT_EQ(sample, 2.0f);
        } else {
            // Samples are little-endian, so the extra 1 selects the high byte. 0x7F there means
            // the value was clipped; one that wrapped round would show a different byte.
            EXPECT_EQ(data[c.dataOffset + (10 * 2 + 1) * 2 + 1], 0x7F); // 32767
        }
    }
    // The directory does not exist, so the file cannot be opened, and the writer must report that
    // by throwing.
    EXPECT_THROW(writeWav(dir + "/missing/out.wav", channels, 44100, WavFormat::Pcm16), std::runtime_error);
}

} // namespace
} // namespace orvan::testhost
