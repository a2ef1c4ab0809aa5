/*
 * Lets Qtractor's scan program load the built plug-in and compares the line it prints with the
 * product's own parameter table. The test skips itself in a sanitizer build or where the scanner
 * is not installed, but a missing plug-in file is a failure.
 */
#include "plugin/PluginDescription.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

// Hosts that no one here wrote must recognise the built plug-in.

namespace {

const char* const kQtractorScan = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";

// Collects the command's standard output piece by piece until it ends. If the pipe can't be opened
// the result is empty, which fails the comparison in the caller.
std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> buffer;
        while (fgets(buffer.data(), buffer.size(), pipe))
            out += buffer.data();
        pclose(pipe);
    }
    return out;
}

// The table has no stored length here; a row with a null name ends it.
int tableRows()
{
    int n = 0;
    while (orvan::productDescription.parameters[n].name)
        ++n;
    return n;
}

} // namespace

TEST(HostScan, QtractorReadsNameIoMidiParametersAndId)
{
#ifdef ORVAN_SANITIZED
    GTEST_SKIP() << "a sanitizer build of the plug-in loads only into a sanitizer build of the host";
#endif
    if (!std::filesystem::exists(kQtractorScan))
        GTEST_SKIP() << "qtractor is not installed";
    const std::string plugin = ORVAN_BINARY_DIR "/Orvan.so";
    ASSERT_TRUE(std::filesystem::exists(plugin));
    const std::string line = run("echo 'VST:" + plugin + "' | " + kQtractorScan + " 2>/dev/null");
    // VST|name|audio in:out|midi in:out|controls in:out|flags|path|index|id
    const std::string expected = "VST|Vemo Orvan|0:2|1:1|" + std::to_string(tableRows()) + ":0|";
    // Searching backward from position 0 can only match at the very start, so this is a prefix
    // test that leaves flags and path open.
    EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
    EXPECT_NE(line.find("|0x4f525641"), std::string::npos) << line; // "ORVA"
}
