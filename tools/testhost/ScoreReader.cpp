/*
 * Parses the text score into a list of timed MIDI messages. Each line is split into words, an
 * optional channel is taken off the end, the time is converted to seconds, and the event word
 * together with the word count selects the message to build. The small parsers return nothing on
 * bad text, and readScore turns that into an exception carrying the line number. The list is
 * sorted only once all lines are read, so lines may come in any order.
 */
#include "tools/testhost/ScoreReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace orvan::testhost {
namespace {

// The whole text must be consumed: "2.5x" gives nothing, and so does empty text.
std::optional<double> parseNumber(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

// Both bounds are inclusive; a number too large for int is rejected through ec.
std::optional<int> parseInteger(const std::string& text, int low, int high)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Beats, or seconds with an "s" suffix; never negative.
std::optional<double> parseTime(std::string text, double tempo)
{
    bool seconds = false;
    if (!text.empty() && text.back() == 's') {
        seconds = true;
        text.pop_back();
    }
    auto value = parseNumber(text);
    if (!value || *value < 0)
        return std::nullopt;
    // The result is in seconds: 2.5 beats at tempo 120 give 2.5 * 60 / 120 = 1.25.
    return seconds ? *value : *value * 60.0 / tempo;
}

// An empty piece between two separators is kept, so "60,,64" later fails as a bad key; a trailing
// separator adds no piece.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

} // namespace

std::optional<int> parseKey(const std::string& text)
{
    // A number outside 0-127 falls through and is then rejected, because it doesn't start with a
    // letter.
    if (auto number = parseInteger(text, 0, 127))
        return number;
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.size() < 2)
        return std::nullopt;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    // Semitones count up from C, the note on which an octave starts, so A and B are the highest
    // entries.
    int key = kSemitones[letter - 'A'];
    size_t i = 1;
    if (text[i] == '#')
        ++key, ++i;
    else if (text[i] == 'b')
        --key, ++i;
    auto octave = parseInteger(text.substr(i), -1, 9);
    if (!octave)
        return std::nullopt;
    // Octave -1 starts at key 0. "Bb2" gives 11 - 1 + (2 + 1) * 12 = 46.
    key += (*octave + 1) * 12;
    // The octave range alone is not enough: G9 is 127, but A9 would be 129 and Cb-1 would be -1.
    if (key < 0 || key > 127)
        return std::nullopt;
    return key;
}

MidiSequence readScore(const std::string& text, double tempo)
{
    // Written as a negation so that a NaN tempo is refused too.
    if (!(tempo > 0))
        throw std::runtime_error("score: the tempo must be above 0");
    MidiSequence events;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Always throws, so the code after a failed check can dereference its optional.
        auto fail = [&](const std::string& why) {
            throw std::runtime_error("score line " + std::to_string(number) + ": " + why + ": " + line);
        };
        line = line.substr(0, line.find('#'));
        // Extraction skips any whitespace, so tabs and the carriage return of a CRLF line do no
        // harm.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        int channel = 0;
        // The channel word is removed before the fields are counted, so the sizes tested below
        // hold for lines with and without it. Scores count channels from 1, status bytes from 0:
        // "ch=10" becomes 9 and a note on 0x99.
        if (w.back().rfind("ch=", 0) == 0) {
            auto c = parseInteger(w.back().substr(3), 1, 16);
            if (!c)
                fail("channel must be 1-16");
            channel = *c - 1;
            w.pop_back();
        }
        if (w.size() < 2)
            fail("expected TIME and an event");
        auto time = parseTime(w[0], tempo);
        if (!time)
            fail("bad time '" + w[0] + "'");
        const std::string& kind = w[1];
        auto byte = [&](const std::string& s, int high, const char* what) {
            auto v = parseInteger(s, 0, high);
            if (!v)
                fail(std::string("bad ") + what + " '" + s + "'");
            return static_cast<uint8_t>(*v);
        };
        auto key = [&](const std::string& s) {
            auto k = parseKey(s);
            if (!k)
                fail("bad key '" + s + "'");
            return static_cast<uint8_t>(*k);
        };
        const auto on = static_cast<uint8_t>(0x90 | channel), off = static_cast<uint8_t>(0x80 | channel);
        if (kind == "on" && w.size() == 4) {
            events.push_back({*time, {on, key(w[2]), byte(w[3], 127, "velocity")}});
        } else if (kind == "off" && (w.size() == 3 || w.size() == 4)) {
            events.push_back({*time, {off, key(w[2]), w.size() == 4 ? byte(w[3], 127, "velocity") : uint8_t(0)}});
        } else if (kind == "note" && w.size() == 5) {
            const uint8_t velocity = byte(w[3], 127, "velocity");
            auto length = parseTime(w[4], tempo);
            if (!length)
                fail("bad length '" + w[4] + "'");
            // A chord shares one velocity and length. At tempo 120, "0 note 60,64 100 1" gives two
            // ons at 0 s and two offs at 0.5 s.
            for (const auto& name : split(w[2], ',')) {
                const uint8_t k = key(name);
                events.push_back({*time, {on, k, velocity}});
                events.push_back({*time + *length, {off, k, 0}});
            }
        } else if (kind == "cc" && w.size() == 4) {
            events.push_back({*time, {static_cast<uint8_t>(0xB0 | channel), byte(w[2], 127, "controller"),
                                      byte(w[3], 127, "value")}});
        } else if (kind == "bend" && w.size() == 3) {
            auto v = parseInteger(w[2], -8192, 8191);
            if (!v)
                fail("bend must be -8192..8191");
            // Shifts the range to 0..16383 and sends it as two 7-bit halves, low half first. A
            // bend of 0 becomes 8192, sent as 0 and 64.
            const int raw = *v + 8192;
            events.push_back(
                {*time, {static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>(raw & 127), static_cast<uint8_t>(raw >> 7)}});
        } else {
            fail("unknown event or wrong number of fields");
        }
    }
    // Offs before ons at the same time, so that a repeated note restarts.
    std::stable_sort(events.begin(), events.end(), [](const TimedMidi& a, const TimedMidi& b) {
        if (a.seconds != b.seconds)
            return a.seconds < b.seconds;
        // A note off goes before any other kind of message at that time; the remaining ties keep
        // the order in which they were added, which is why the sort must be stable.
        return (a.bytes[0] & 0xF0) == 0x80 && (b.bytes[0] & 0xF0) != 0x80;
    });
    return events;
}

// Only a failed open names the path; errors in the content come from readScore and name the line.
MidiSequence readScoreFile(const std::string& path, double tempo)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open score " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return readScore(text.str(), tempo);
}

} // namespace orvan::testhost
