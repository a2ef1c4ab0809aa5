/*
 * Renders a score, a MIDI file or held notes through the plug-in and reports levels, speed and
 * allocations. Events are collected before the plug-in is loaded, so a bad input file fails early.
 * Rate, block size and state are set before resume, and the events are then scheduled by frame.
 * The loop gathers the output block by block, and after suspend the chunks, the levels, the WAV
 * file and the host checks follow from what was gathered.
 */
#include "tools/testhost/Describe.h"
#include "tools/testhost/MidiFileReader.h"
#include "tools/testhost/Plugin.h"
#include "tools/testhost/ProgramFile.h"
#include "tools/testhost/ScoreReader.h"
#include "tools/testhost/WavWriter.h"
#include "tools/testhost/cli/Commands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace orvan::testhost::cli {
namespace {

// Compares from the back and ignores case, so "SONG.MID" ends with ".mid". The length test comes
// first because std::equal would otherwise read past the start of a shorter text. The casts are
// needed because tolower is undefined for negative char values.
bool endsWith(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size())
        return false;
    return std::equal(tail.rbegin(), tail.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

MidiSequence collectEvents(const Options& o)
{
    MidiSequence events;
    // The extension alone picks the reader, and any other name is read as a text score. The tempo
    // is passed only for scores.
    if (!o.midi.empty())
        events = endsWith(o.midi, ".mid") || endsWith(o.midi, ".midi") ? readMidiFile(o.midi)
                                                                         : readScoreFile(o.midi, o.tempo);
    for (const auto& n : o.notes) {
        const auto key = static_cast<uint8_t>(n.key);
        // Note-on and note-off on the first MIDI channel. A note without a length gets no note-off
        // and is held to the end of the render.
        events.push_back({0.0, {0x90, key, static_cast<uint8_t>(n.velocity)}});
        if (n.seconds)
            events.push_back({*n.seconds, {0x80, key, 0}});
    }
    // Stable, so events at the same time keep their order: the file's come before those of --note,
    // and a note of length 0 still starts before it ends.
    std::stable_sort(events.begin(), events.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
    return events;
}

void loadState(Plugin& plugin, const Options& o)
{
    if (!o.chunk.empty()) {
        const auto data = readBinaryFile(o.chunk);
        plugin.setChunk(data, !o.bank);
        std::printf("loaded %s chunk of %zu bytes from %s\n", o.bank ? "bank" : "preset", data.size(), o.chunk.c_str());
    }
    if (!o.fxp.empty()) {
        const ProgramFile file = readProgramFile(o.fxp);
        // A chunk is in the plug-in's own format, so one saved by another plug-in is refused
        // before it is handed over.
        if (file.fxID != plugin.effect()->uniqueID)
            throw std::runtime_error(o.fxp + " belongs to plug-in '" + fourCharText(file.fxID) + "', not '" +
                                     fourCharText(plugin.effect()->uniqueID) + "'");
        plugin.setChunk(file.chunk, file.preset);
        std::printf("loaded %s \"%s\" (%zu bytes) from %s\n", file.preset ? "program" : "bank", file.name.c_str(),
                    file.chunk.size(), o.fxp.c_str());
    }
    // Asked after the chunk was set, so a complaint about it is shown. The render goes on
    // regardless.
    if (const std::string problem = plugin.errorText(); !problem.empty())
        std::printf("plug-in reports: %s\n", problem.c_str());
    // Set after the chunk, so --param changes the loaded state instead of being overwritten by it.
    for (auto [index, value] : o.params) {
        if (index < 0 || index >= plugin.effect()->numParams)
            throw std::runtime_error("--param: no parameter " + std::to_string(index));
        plugin.setParameter(index, value);
    }
}

} // namespace

int runRender(const Options& o)
{
    HostConfig config;
    config.tempo = o.tempo;
    config.provideTime = !o.noTime;
    config.processLevel = o.offline ? vst::kVstProcessLevelOffline : vst::kVstProcessLevelRealtime;
    if (!o.hostProduct.empty())
        config.product = o.hostProduct;
    const MidiSequence events = collectEvents(o);

    std::string error;
    auto plugin = Plugin::load(o.plugin, config, &error);
    if (!plugin)
        throw std::runtime_error(error);
    plugin->setSampleRate(static_cast<float>(o.rate));
    plugin->setBlockSize(o.block);
    plugin->setAccumulating(o.accumulate);
    loadState(*plugin, o);
    plugin->resume();

    // The events are sorted, so the last one is also the latest.
    const double lastEvent = events.empty() ? 0.0 : events.back().seconds;
    // --seconds wins. Otherwise a last event at 3 s gives 5 s, which leaves time for the sound to
    // fade, and no events at all give 4 s.
    const double seconds = o.seconds.value_or(events.empty() ? 4.0 : lastEvent + 2.0);
    // Times become frame positions: 0.5 s at 44100 Hz is frame 22050.
    for (const auto& e : events)
        plugin->scheduleMidi(std::llround(e.seconds * o.rate), e.bytes[0], e.bytes[1], e.bytes[2]);

    const int64_t total = std::llround(seconds * o.rate);
    // A negative output count would turn into a huge size, so it is raised to 0.
    Plugin::Channels out(static_cast<size_t>(std::max(plugin->effect()->numOutputs, 0)));
    // Reserved up front so that growing the vectors does not add to the measured time.
    for (auto& c : out)
        c.reserve(static_cast<size_t>(total));
    const auto start = std::chrono::steady_clock::now();
    for (int64_t done = 0; done < total;) {
        // The last block may be shorter: 44100 frames in blocks of 512 are 86 full blocks and one
        // of 68.
        const auto n = static_cast<int32_t>(std::min<int64_t>(o.block, total - done));
        const auto& block = plugin->processBlock(n);
        // The block is a reference into the plug-in object, so its samples are copied out before
        // the next call.
        for (size_t c = 0; c < out.size(); ++c)
            out[c].insert(out[c].end(), block[c].begin(), block[c].end());
        done += n;
    }
    const double renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    plugin->suspend();
    if (!o.saveChunks.empty()) {
        writeBinaryFile(o.saveChunks + ".preset", plugin->getChunk(true));
        writeBinaryFile(o.saveChunks + ".bank", plugin->getChunk(false));
    }

    std::printf("rendered %.3f s (%lld frames, %d-frame blocks, %.0f Hz, %zu events) through \"%s\"\n", seconds,
                static_cast<long long>(total), o.block, o.rate, events.size(), plugin->effectName().c_str());
    // --seconds 0 renders nothing, and the ratios would divide by zero.
    if (seconds > 0 && renderSeconds > 0)
        std::printf("render time %.4f s for %.3f s of audio: realtime factor %.1f (%.2f%% of realtime)\n", renderSeconds,
                    seconds, seconds / renderSeconds, 100.0 * renderSeconds / seconds);
    for (size_t c = 0; c < out.size(); ++c) {
        const SignalLevel level = measure(out[c]);
        // The temporary string behind c_str() lives until printf returns, so the pointer is valid
        // for the call.
        std::printf("output %zu: peak %.6f (%.1f dBFS), RMS %.6f (%.1f dBFS)%s\n", c, level.peak,
                    toDecibels(level.peak), level.rms, toDecibels(level.rms),
                    level.nonFinite ? (", " + std::to_string(level.nonFinite) + " non-finite samples").c_str() : "");
    }
    if (!o.out.empty()) {
        // Tested here to give a clearer message than the one writeWav has for an empty channel
        // list.
        if (out.empty())
            throw std::runtime_error("the plug-in has no outputs to write");
        // The WAV header holds a whole number of hertz, so a fractional rate is rounded.
        writeWav(o.out, out, static_cast<int>(std::lround(o.rate)), o.floatWav ? WavFormat::Float32 : WavFormat::Pcm16);
        std::printf("wrote %s (%s)\n", o.out.c_str(), o.floatWav ? "32-bit float" : "16-bit");
    }
    const auto allocations = plugin->audioThreadAllocations();
    // Without tracking the counters say nothing, and printing zeros would look like a measurement.
    if (!allocationTrackingAvailable())
        std::printf("audio-thread allocations: not counted in this build\n");
    else
        std::printf("audio-thread allocations: %llu, frees: %llu\n",
                    static_cast<unsigned long long>(allocations.allocations),
                    static_cast<unsigned long long>(allocations.frees));
    return reportChecks(*plugin) ? 1 : 0;
}

} // namespace orvan::testhost::cli
