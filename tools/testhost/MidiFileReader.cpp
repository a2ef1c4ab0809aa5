/*
 * Parses a MIDI file held in memory into messages stamped in seconds. The work runs in two passes:
 * readTrack first collects channel messages and tempo changes from each track in ticks, then
 * readMidiFile sorts both lists and converts ticks to seconds. One order counter runs through all
 * tracks so that the sort is deterministic. Damage found on the way ends in an exception from
 * Reader::fail, so no partial sequence is returned.
 */
#include "tools/testhost/MidiFileReader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvan::testhost {
namespace {

// A bounded cursor over the file's bytes. It keeps pos <= end, and end may lie before the end of
// data, which confines a track's reader to its own chunk.
struct Reader {
    const std::vector<uint8_t>& data;
    size_t pos;
    size_t end;

    [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error("MIDI file: " + why); }
    void need(size_t n) const
    {
        // Compares with the remaining length, since pos + n could wrap for a huge n.
        if (n > end - pos)
            fail("ends inside an event or chunk");
    }
    uint8_t byte()
    {
        need(1);
        return data[pos++];
    }
    uint32_t bigEndian(int bytes)
    {
        uint32_t v = 0;
        while (bytes--)
            v = (v << 8) | byte();
        return v;
    }
    uint32_t variableLength()
    {
        // Seven bits per byte, high bit meaning that more follow: 0x81 0x00 gives 1 * 128 + 0 =
        // 128.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return v;
        }
        fail("variable-length number longer than 4 bytes");
    }
    void skip(size_t n)
    {
        need(n);
        pos += n;
    }
};

struct TickEvent {
    uint64_t tick;
    size_t order; // file order breaks ties
    std::array<uint8_t, 3> bytes;
};

struct TempoChange {
    uint64_t tick;
    size_t order;
    uint32_t microsPerQuarter;
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte. The caller has already
// excluded statuses from 0xF0 up.
int dataBytes(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// Takes the reader by value, so the caller's position does not move. Ticks restart at 0 for each
// track because the tracks play side by side, while order continues across them. A track may end
// at its end-of-track event or simply at the end of its chunk.
void readTrack(Reader r, std::vector<TickEvent>& events, std::vector<TempoChange>& tempos, size_t& order)
{
    uint64_t tick = 0;
    uint8_t running = 0;
    while (r.pos < r.end) {
        tick += r.variableLength();
        uint8_t status = r.byte();
        if (status == 0xFF) {
            const uint8_t type = r.byte();
            const uint32_t length = r.variableLength();
            if (type == 0x2F)
                return; // end of track
            // A tempo event of another length is skipped like other meta events, which keeps the
            // reader aligned on the next delta time.
            if (type == 0x51 && length == 3)
                tempos.push_back({tick, order++, r.bigEndian(3)});
            else
                r.skip(length);
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            r.skip(r.variableLength());
            // System-exclusive data cancels running status; a meta event here leaves it in force.
            running = 0;
            continue;
        }
        if (status < 0x80) {
            if (!running)
                Reader::fail("data byte without a running status");
            --r.pos; // the byte is the first data byte
            status = running;
        } else if (status >= 0xF0) {
            Reader::fail("system message inside a track");
        }
        running = status;
        std::array<uint8_t, 3> bytes{status, 0, 0};
        for (int i = 0; i < dataBytes(status); ++i) {
            bytes[1 + i] = r.byte();
            if (bytes[1 + i] & 0x80)
                Reader::fail("data byte with the high bit set");
        }
        events.push_back({tick, order++, bytes});
    }
}

} // namespace

MidiSequence readMidiFile(const std::vector<uint8_t>& data)
{
    Reader header{data, 0, data.size()};
    if (header.bigEndian(4) != 0x4D546864) // "MThd"
        Reader::fail("no MThd header");
    const uint32_t headerLength = header.bigEndian(4);
    if (headerLength < 6)
        Reader::fail("header too short");
    const uint32_t format = header.bigEndian(2);
    const uint32_t trackCount = header.bigEndian(2);
    const uint32_t division = header.bigEndian(2);
    // A header may be longer than the six bytes read here; the rest is passed over to reach the
    // first chunk.
    header.skip(headerLength - 6);
    if (format > 1)
        Reader::fail("type " + std::to_string(format) + " is not supported (0 and 1 are)");
    if (division == 0)
        Reader::fail("division of 0");

    std::vector<TickEvent> events;
    std::vector<TempoChange> tempos;
    size_t order = 0;
    uint32_t tracks = 0;
    while (header.pos < header.end && tracks < trackCount) {
        const uint32_t id = header.bigEndian(4);
        const uint32_t length = header.bigEndian(4);
        header.need(length);
        // Chunks with another id are stepped over and do not count as tracks.
        if (id == 0x4D54726B) { // "MTrk"
            readTrack(Reader{data, header.pos, header.pos + length}, events, tempos, order);
            ++tracks;
        }
        // Advances by the declared length, wherever readTrack stopped inside the chunk.
        header.pos += length;
    }
    if (tracks < trackCount)
        Reader::fail("has " + std::to_string(tracks) + " of " + std::to_string(trackCount) + " tracks");

    // std::sort is not stable, so order decides between equal ticks: a note-off written before a
    // note-on at the same tick stays before it.
    auto byTime = [](const auto& a, const auto& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; };
    std::sort(events.begin(), events.end(), byTime);
    std::sort(tempos.begin(), tempos.end(), byTime);

    MidiSequence out;
    out.reserve(events.size());
    // The top bit selects the time format. For 0xE728 the high byte is -25, giving 25 frames of 40
    // ticks, or 1000 ticks per second; tempo changes play no part.
    if (division & 0x8000) {
        // SMPTE: frames per second (negated in the high byte) times ticks per frame.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0)
            Reader::fail("bad SMPTE division");
        // 29 denotes the 30-drop-frame rate, which really runs at 29.97 frames per second.
        const double ticksPerSecond = (fps == 29 ? 29.97 : fps) * perFrame;
        for (const auto& e : events)
            out.push_back({static_cast<double>(e.tick) / ticksPerSecond, e.bytes});
        return out;
    }
    const double perQuarter = division;
    double secondsAtTempo = 0, microsPerQuarter = 500000;
    uint64_t tickAtTempo = 0;
    size_t next = 0;
    // Walks both sorted lists together, holding the time of the last tempo change. With 480 ticks
    // per quarter and a change from 500000 to 250000 microseconds at tick 960, an event at tick
    // 1440 lands at 1.0 + 0.25 = 1.25 s.
    for (const auto& e : events) {
        // Of several tempo changes at one tick, the last in file order stays in force.
        while (next < tempos.size() && tempos[next].tick <= e.tick) {
            secondsAtTempo += static_cast<double>(tempos[next].tick - tickAtTempo) / perQuarter * microsPerQuarter * 1e-6;
            tickAtTempo = tempos[next].tick;
            microsPerQuarter = tempos[next].microsPerQuarter;
            ++next;
        }
        out.push_back({secondsAtTempo + static_cast<double>(e.tick - tickAtTempo) / perQuarter * microsPerQuarter * 1e-6,
                       e.bytes});
    }
    return out;
}

MidiSequence readMidiFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open MIDI file " + path);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return readMidiFile(data);
}

} // namespace orvan::testhost
