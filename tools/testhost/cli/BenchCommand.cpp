/*
 * Measures rendering speed, one table row per block size. For each size a new plug-in is loaded,
 * configured, resumed and given its held notes, then warmed up and timed over a fixed number of
 * calls. A broken host rule at one size is reported and remembered for the exit status, while the
 * remaining sizes still run.
 */
#include "tools/testhost/Plugin.h"
#include "tools/testhost/cli/Commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace orvan::testhost::cli {

namespace {

// Key k of n held keys: distinct keys spread across the keyboard.
int heldKey(int k) { return (36 + 37 * k) % 128; }

} // namespace

// Times processReplacing of a fresh instance per block size, after a warm-up second, with
// --keys distinct keys held (velocity 100) from before the warm-up.
int runBench(const Options& o)
{
    const std::vector<int> blocks = o.blocks.empty() ? std::vector<int>{32, 64, 128, 256, 512, 1024} : o.blocks;
    const double seconds = o.seconds.value_or(10.0);
    bool violated = false;
    if (o.keys > 0)
        std::printf("%d keys held\n", o.keys);
    std::printf("%8s %12s %14s %10s\n", "block", "ns/sample", "realtime x", "allocs");
    for (int block : blocks) {
        std::string error;
        auto plugin = Plugin::load(o.plugin, {}, &error);
        if (!plugin)
            throw std::runtime_error(error);
        plugin->setSampleRate(static_cast<float>(o.rate));
        plugin->setBlockSize(block);
        plugin->resume();
        // 37 and 128 share no factor, so up to 128 keys stay distinct: 36, 73, 110, 19 and so on.
        for (int k = 0; k < o.keys; ++k)
            plugin->noteOn(0, heldKey(k), 100);
        // Rounds up to whole blocks: 44100 Hz with 1024 frames takes 44 calls.
        for (int64_t done = 0; done < static_cast<int64_t>(o.rate); done += block)
            plugin->processBlock(block);
        // Rounds down to whole blocks, but makes at least one call so that --seconds 0 still has
        // something to time.
        const auto calls = std::max<int64_t>(1, static_cast<int64_t>(seconds * o.rate) / block);
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < calls; ++i)
            plugin->processBlock(block);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Frames really rendered, not frames asked for, so the rounding above does not distort the
        // figures.
        const double frames = double(calls) * block;
        std::printf("%8d %12.2f %14.1f %10llu\n", block, elapsed * 1e9 / frames, frames / o.rate / elapsed,
                    static_cast<unsigned long long>(plugin->audioThreadAllocations().allocations));
        plugin->suspend();
        violated |= plugin->violationTotal() > 0;
        if (plugin->violationTotal() > 0)
            reportChecks(*plugin);
    }
    std::printf("(ns/sample is per frame of all outputs, host checks included)\n");
    return violated ? 1 : 0;
}

} // namespace orvan::testhost::cli
