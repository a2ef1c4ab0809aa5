/*
 * Checks a store that keeps text values in an ini file below a user folder, with machine folders
 * as a fallback, first within one process and then against writers in other processes. Tests that
 * touch the disk use temporary folders and mostly read back through readValue, where "<default>"
 * marks a value that was not found. For the process tests spawnWriter starts this same program
 * again, and the disabled SettingsWriterProcess test acts as the child, told by an environment
 * variable what to write and where. The parent waits for a child to end before it judges the file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/SettingsStore.h"

using namespace orvan;
using orvan::test::TemporaryFolder;

extern char** environ;

namespace {

constexpr const char* kKey = "Software\\Vemo\\Orvan\\";

// The buffer is returned even when the read fails, so a missing value comes back as "<default>";
// pass found to tell that from a stored text.
std::string readValue(const SettingsStore& store, const char* name, bool* found = nullptr)
{
    // Larger than the 258 characters the store returns at most, so a shortened value is the
    // store's doing and not this buffer's.
    char out[300];
    const bool ok = store.read(kKey, name, out, sizeof out, "<default>");
    if (found)
        *found = ok;
    return out;
}

// A file that cannot be opened gives an empty string, which the kill test checks for before it
// looks at the last character.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsStore, KeyPathsMapToFilesBelowTheConfigFolder)
{
    // Either slash works, the case of "Software" does not matter, and a trailing separator changes
    // nothing. A key is refused when it contains ".." or when nothing remains after the prefix.
    struct Case {
        const char* key;
        const char* expected; // relative to "/cfg", empty when refused
    } cases[] = {
        {"Software\\Vemo\\Orvan\\", "/cfg/Vemo/Orvan/settings.ini"},
        {"Software\\Vemo\\Orvan", "/cfg/Vemo/Orvan/settings.ini"},
        {"software/Vemo/Orvan/", "/cfg/Vemo/Orvan/settings.ini"},
        {"Vemo\\Orvan\\", "/cfg/Vemo/Orvan/settings.ini"},
        {"Software\\..\\x\\", ""},
        {"Software\\", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsStore::fileFor("/cfg", c.key), c.expected) << c.key;

    char key[64];
    formatSettingsKey(key, sizeof key, "Vemo", "Orvan");
    EXPECT_STREQ(key, kKey);
}

TEST(SettingsStore, WritesAndReadsTextValues)
{
    TemporaryFolder user;
    const SettingsStore store(user.path(), {});
    // The cases hold what a plain name=text line could not carry unescaped or might alter: an
    // equals sign in the name, line breaks, quotes, a backslash and bytes outside ASCII.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"ContentPath", "/home/me/Orvan Content/"},
        {"Skin", "Blue = \"dark\"\\ \xC3\xA9"},
        {"odd=name", "two\nlines\r"},
        {"LastLiveCheck", "1718000000"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(store.write(kKey, c.name, c.text.c_str())) << c.name;
    // Reading starts only after the last write, so a write that damaged an earlier value would
    // show.
    for (const Case& c : cases)
        EXPECT_EQ(readValue(store, c.name), c.text) << c.name;

    // Names compare case-insensitively; rewriting keeps one value.
    EXPECT_TRUE(store.write(kKey, "skin", "Red"));
    EXPECT_EQ(readValue(store, "SKIN"), "Red");

    // An empty text is never written.
    EXPECT_FALSE(store.write(kKey, "Skin", ""));
    EXPECT_EQ(readValue(store, "Skin"), "Red");

    // Starts as true so that false can only come from the read.
    bool found = true;
    EXPECT_EQ(readValue(store, "missing", &found), "<default>");
    EXPECT_FALSE(found);

    // Values read are cut to 258 characters and to the caller's buffer.
    EXPECT_TRUE(store.write(kKey, "long", std::string(400, 'x').c_str()));
    EXPECT_EQ(readValue(store, "long"), std::string(258, 'x'));
    // Five bytes hold four characters and the terminator; a shortened read still counts as found.
    char small[5];
    EXPECT_TRUE(store.read(kKey, "long", small, sizeof small, nullptr));
    EXPECT_STREQ(small, "xxxx");
}

TEST(SettingsStore, MachineValuesAreCopiedUpToTheUser)
{
    TemporaryFolder user, first, second;
    const SettingsStore machineOne(first.path(), {}), machineTwo(second.path(), {});
    machineOne.write(kKey, "ContentPath", "/opt/orvan/");
    machineTwo.write(kKey, "ContentPath", "/srv/orvan/");
    machineTwo.write(kKey, "Skin", "Factory");

    const SettingsStore store(user.path(), {first.path(), second.path()});
    // Shares the user file with store but knows no machine folders, so it shows what has been
    // copied. It has to be asked before store is, because reading a machine value through store
    // writes it to the user file.
    const SettingsStore userOnly(user.path(), {});
    EXPECT_EQ(readValue(userOnly, "ContentPath"), "<default>");
    EXPECT_EQ(readValue(store, "ContentPath"), "/opt/orvan/"); // the first folder wins
    EXPECT_EQ(readValue(store, "Skin"), "Factory");
    EXPECT_EQ(readValue(userOnly, "ContentPath"), "/opt/orvan/");
    EXPECT_EQ(readValue(userOnly, "Skin"), "Factory");

    // From then on the user's value holds, whatever the machine file says.
    store.write(kKey, "Skin", "Mine");
    EXPECT_EQ(readValue(store, "Skin"), "Mine");
    // The write through store went to the user's folder only.
    EXPECT_EQ(readValue(machineTwo, "Skin"), "Factory");
}

TEST(SettingsStore, EnvironmentChoosesTheFolders)
{
    TemporaryFolder user, machine;
    SettingsStore(machine.path(), {}).write(kKey, "fontSize", "12");
    const char* savedHome = std::getenv("XDG_CONFIG_HOME");
    const char* savedDirs = std::getenv("XDG_CONFIG_DIRS");
    // Copied before setenv, which may invalidate the text getenv returned. After that the two
    // pointers only tell whether the variables were set.
    const std::string home = savedHome ? savedHome : "", dirs = savedDirs ? savedDirs : "";
    ::setenv("XDG_CONFIG_HOME", user.path().c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", ("relative/ignored:" + machine.path()).c_str(), 1);

    char out[260];
    // The relative entry in the folder list is passed over, so the value comes from the machine
    // folder behind it.
    EXPECT_TRUE(readRegistryString(kKey, "fontSize", out, sizeof out, ""));
    EXPECT_STREQ(out, "12");
    EXPECT_TRUE(writeRegistryString(kKey, "Contrast", "3"));
    // The read above copied fontSize into the user file and the write appended Contrast, hence
    // this order.
    const std::string written = fileText(user.path() + "/Vemo/Orvan/settings.ini");
    EXPECT_NE(written.find("fontSize=12\nContrast=3\n"), std::string::npos) << written;

    // A variable that was unset is removed again, as setting it to an empty text would not be the
    // same state.
    savedHome ? ::setenv("XDG_CONFIG_HOME", home.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    savedDirs ? ::setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1) : ::unsetenv("XDG_CONFIG_DIRS");
}

// ---- Writers in other processes ---------------------------------------------------------

constexpr int kValueCount = 40;
// Stays below the 258 character limit for reads, so the full length can be checked.
constexpr size_t kValueLength = 200;

// Generation 0 is 200 times 'a', generation 1 is 'b', and 26 is 'a' again. With a single letter
// per value, a mix of two generations within one value is visible.
std::string generationText(int generation) { return std::string(kValueLength, char('a' + generation % 26)); }

// Runs this test program as a writer: mode "loop" rewrites every value forever with a new
// generation; mode "names" writes 30 values named after a prefix and ends.
pid_t spawnWriter(const std::string& mode, const std::string& folder, const std::string& prefix)
{
    // The folder comes last because the child splits at the first two colons only, so the path may
    // contain more.
    const std::string variable = "ORVAN_SETTINGS_WRITER=" + mode + ":" + prefix + ":" + folder;
    std::vector<std::string> environment = {variable};
    for (char** e = environ; *e; ++e)
        environment.push_back(*e);
    // Pointers are taken only once the string vector is complete; growing it later could move the
    // strings and leave these dangling.
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The link is resolved in the child before the new program replaces it, so it still leads to
    // this test binary.
    std::string self = "/proc/self/exe", all = "--gtest_also_run_disabled_tests",
                filter = "--gtest_filter=SettingsWriterProcess.DISABLED_Run";
    char* argv[] = {self.data(), all.data(), filter.data(), nullptr};
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Entry point of the child process. Being disabled, it is skipped in a normal run and needs the
// two flags that spawnWriter passes.
TEST(SettingsWriterProcess, DISABLED_Run)
{
    const char* spec = std::getenv("ORVAN_SETTINGS_WRITER");
    ASSERT_NE(spec, nullptr);
    const std::string text = spec;
    // For "names:A:/tmp/x" the colons are at 5 and 7, which gives mode "names", prefix "A" and
    // folder "/tmp/x".
    const size_t a = text.find(':'), b = text.find(':', a + 1);
    const std::string mode = text.substr(0, a), prefix = text.substr(a + 1, b - a - 1), folder = text.substr(b + 1);
    const SettingsStore store(folder, {});
    if (mode == "loop") {
        // Runs until the parent kills it. Starting at 1 makes the first values differ from the
        // generation 0 the parent stored.
        for (int generation = 1;; ++generation)
            for (int k = 0; k < kValueCount; ++k)
                store.write(kKey, ("v" + std::to_string(k)).c_str(), generationText(generation).c_str());
    }
    // A failed write fails this test, which the parent sees in the exit status.
    for (int k = 0; k < 30; ++k)
        ASSERT_TRUE(store.write(kKey, (prefix + std::to_string(k)).c_str(), "x"));
}

// The settings file's inode, which every write's rename replaces.
ino_t fileId(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(SettingsStore, AWriterKilledMidWriteLeavesACompleteFile)
{
    TemporaryFolder user;
    const SettingsStore store(user.path(), {});
    // All values exist before the first writer starts, so every round can demand the complete set.
    for (int k = 0; k < kValueCount; ++k)
        store.write(kKey, ("v" + std::to_string(k)).c_str(), generationText(0).c_str());
    const std::string path = SettingsStore::fileFor(user.path(), kKey);

    // The fixed seed gives the same sequence of delays in every run.
    std::mt19937 random(99);
    int roundsThatWrote = 0;
    for (int round = 0; round < 12; ++round) {
        const ino_t before = fileId(path);
        // The check of the pid below must stay ahead of kill, which takes -1 to mean every process
        // the caller may signal.
        const pid_t writer = spawnWriter("loop", user.path(), "v");
        ASSERT_GT(writer, 0);
        // A sanitized writer may take long to start: wait for its first renamed file (10 s at
        // most), then kill it somewhere in its loop.
        for (int wait = 0; wait < 2000 && fileId(path) == before; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Waits 0 to 39 ms, so that the kills fall at different points of the loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
        ::kill(writer, SIGKILL);
        // Only after waitpid returns is the writer surely gone and the file at rest.
        int status;
        ::waitpid(writer, &status, 0);

        const std::string text = fileText(path);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        // Values may come from different generations, since the kill can fall between two writes,
        // but each must be whole: 200 equal characters.
        for (int k = 0; k < kValueCount; ++k) {
            const std::string value = readValue(store, ("v" + std::to_string(k)).c_str());
            ASSERT_EQ(value.size(), kValueLength) << "round " << round << " value " << k;
            EXPECT_EQ(value.find_first_not_of(value[0]), std::string::npos);
        }
        roundsThatWrote += readValue(store, "v0") != generationText(0);
    }
    // The writers got far enough to be killed while writing.
    EXPECT_GT(roundsThatWrote, 0);
    // The next write clears what killed writers left behind.
    store.write(kKey, "v0", "done");
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(user.path() + "/Vemo/Orvan"))
        ++files;
    EXPECT_EQ(files, 2); // the settings and the lock
}

TEST(SettingsStore, WritersInTwoProcessesLoseNothing)
{
    TemporaryFolder user;
    // Both writers are started before either is waited for, so their writes can overlap. Each
    // write replaces the whole file, so one based on outdated content would drop names the other
    // process had just added.
    const pid_t one = spawnWriter("names", user.path(), "A"), two = spawnWriter("names", user.path(), "B");
    for (pid_t pid : {one, two}) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const SettingsStore store(user.path(), {});
    for (const char* prefix : {"A", "B"})
        for (int k = 0; k < 30; ++k)
            EXPECT_EQ(readValue(store, (prefix + std::to_string(k)).c_str()), "x") << prefix << k;
}

} // namespace
