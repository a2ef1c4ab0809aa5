/*
 * Times searchFolderForTestTone against the find command on one temporary tree of small files. The
 * tree is built when a benchmark first asks for it, shared by both and removed at normal program
 * exit. Both loops report directory items per second from the same computed count, so their rates
 * compare directly.
 */
#include "content/ContentSearch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

using namespace orvan;
namespace fs = std::filesystem;

// POSIX leaves this declaration to the program.
extern char** environ;

namespace {

// A library-like tree without the test file: folders of folders of files.
struct Tree {
    static constexpr int top = 100;
    static constexpr int middle = 20;
    static constexpr int files = 6;

    Tree()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/orvan-search-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        for (int a = 0; a < top; ++a)
            for (int b = 0; b < middle; ++b) {
                const std::string folder = root + "/Artist " + std::to_string(a) + "/Album " + std::to_string(b);
                fs::create_directories(folder);
                for (int c = 0; c < files; ++c)
                    std::ofstream(folder + "/Track " + std::to_string(c) + ".wav") << "x";
            }
    }
    ~Tree() { fs::remove_all(root); }

    // Every directory item below the root: folders and files.
    static int64_t items() { return int64_t(top) * (1 + middle * (1 + files)); }

    std::string root;
};

Tree& tree()
{
    static Tree shared;
    return shared;
}

// The tree is fetched before the loop, so building it is not timed.
void searchTree(benchmark::State& state)
{
    const std::string& root = tree().root;
    for (auto _ : state) {
        ContentSearchStats stats;
        std::string found;
        benchmark::DoNotOptimize(searchFolderForTestTone(stats, found, root.c_str()));
    }
    state.counters["items/s"] = benchmark::Counter(double(Tree::items()), benchmark::Counter::kIsIterationInvariantRate);
}

// The same tree walked by find(1), which stays on one file system too.
void findXdev(benchmark::State& state)
{
    const std::string& root = tree().root;
    char find[] = "find";
    char xdev[] = "-xdev";
    char* argv[] = {find, const_cast<char*>(root.c_str()), xdev, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output goes to /dev/null, which keeps the cost of a terminal out of the result.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child;
        if (posix_spawnp(&child, "find", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("find cannot be started");
            break;
        }
        // Waiting inside the loop makes each pass cover the whole run of the child and reaps it.
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["items/s"] = benchmark::Counter(double(Tree::items()), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Wall-clock time is needed because find works in a child process, whose CPU time would not show
// in this one.
BENCHMARK(searchTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(findXdev)->Unit(benchmark::kMillisecond)->UseRealTime();
