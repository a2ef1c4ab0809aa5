// Filling the preset list from a library catalog of 10,000 presets: a category, and saved
// searches of the three matching kinds.

#include "content/Catalog.h"
#include "editor/browser/PresetBrowser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace orvan {
namespace {

// 10,000 presets over 40 categories put 250 into each.
constexpr int kPresets = 10000;
constexpr int kCategories = 40;
constexpr const char* kCodes[] = {"PD", "LD", "BA", "KY", "FX", "SQ", "PL", "AR"};
constexpr const char* kWords[] = {"Analog", "Warm", "Deep", "Glass", "Dream", "Pulse", "Soft", "Bright",
                                  "Dark", "Wide", "Tape", "Velvet", "Metal", "Air", "Choir", "Bells"};

// The browser is built from references to the catalog and the events, so both must stay declared
// before it: members are constructed in order of declaration.
struct Library {
    Catalog catalog;
    BrowserEvents events;
    PresetBrowser browser{catalog, "/nonexistent/", events};

    Library()
    {
        catalog.init(125, "/nonexistent/", ".fxp", true, 1, nullptr);
        char name[128];
        for (int c = 0; c < kCategories; ++c) {
            std::snprintf(name, sizeof name, "Category %d", c);
            catalog.add(name, nullptr, nullptr, kCatalogFolder);
        }
        for (int i = 0; i < kPresets; ++i) {
            // The running number keeps each name unique. Preset 1000 becomes "Category 0/PD Air
            // Bright 1000": 1000 % 40 = 0, 1000 % 8 = 0, 125 % 16 = 13 and 7 % 16 = 7.
            std::snprintf(name, sizeof name, "Category %d/%s %s %s %d", i % kCategories, kCodes[i % 8],
                          kWords[(i / 8) % 16], kWords[(i / 128) % 16], i);
            catalog.add(name, nullptr, nullptr, kCatalogFile);
            // The byte cycles through 0 to 5, spreading the values evenly over the presets.
            catalog.setUserByte("%s", kCatalogFile, i % 6, name);
        }
        // The first search misspells "Analog" on purpose, so only a tolerant match can find it.
        for (const char* search : {"Search: \"analgo", "Search: -pd", "Search: velvet", "Search: ***"})
            catalog.add(search, nullptr, nullptr, kCatalogSearch);
        catalog.sort();
        browser.fillCategoryList();
    }
};

// Built on the first call and shared by the benchmarks, so filling the catalog falls outside the
// timed loops.
Library& library()
{
    static Library l;
    return l;
}

// The category is looked up and selected before the loop, leaving only the list fill in the
// timing. The rows counter shows how many entries the last fill produced.
void fill(benchmark::State& state, const char* entry, uint8_t type)
{
    Library& l = library();
    l.browser.selectCategory(l.browser.findCategory(entry, type));
    for (auto _ : state) {
        l.browser.fillPresetList();
        benchmark::DoNotOptimize(l.browser.rows().data());
    }
    state.counters["rows"] = double(l.browser.rows().size());
}

void BM_FillCategory(benchmark::State& s) { fill(s, "Category 7", kCatalogFolder); }
void BM_FillFuzzySearch(benchmark::State& s) { fill(s, "Search: \"analgo", kCatalogSearch); }
void BM_FillPrefixSearch(benchmark::State& s) { fill(s, "Search: -pd", kCatalogSearch); }
void BM_FillSubstringSearch(benchmark::State& s) { fill(s, "Search: velvet", kCatalogSearch); }
void BM_FillRatingSearch(benchmark::State& s) { fill(s, "Search: ***", kCatalogSearch); }

// The same search as BM_FillSubstringSearch, so the difference between the two is the cost of
// sorting by name. The setting lives in the shared library and must be cleared again, or later
// benchmarks would run with it.
void BM_FillSortedByName(benchmark::State& s)
{
    library().browser.settings().sortByName = true;
    fill(s, "Search: velvet", kCatalogSearch);
    library().browser.settings().sortByName = false;
}

BENCHMARK(BM_FillCategory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFuzzySearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPrefixSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillSubstringSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRatingSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillSortedByName)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvan
