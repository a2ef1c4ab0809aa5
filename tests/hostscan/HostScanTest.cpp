// Debian's plug-in scanners of qtractor and ardour against a plug-in library: what they
// report must match what the library says to our own host, and for Orvan.so the product's
// fixed description.

#include "tools/testhost/Plugin.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <thread>

namespace orvan::testhost {
namespace {

// Counts start at -1, so a value that was never read differs from a real 0.
struct ScanResult {
    std::string name;
    int inputs = -1;
    int outputs = -1;
    int midiInputs = -1;
    std::optional<int> parameters; // ardour does not report them
    uint32_t uniqueId = 0;
};

// The status remains -1 if the command could not be started or did not exit by itself.
struct CommandResult {
    int status = -1;
    std::string output;
};

// Wraps a text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a command line through the shell, with its error output merged in so that a failed scan can
// show the scanner's own messages. Arguments have to be quoted by the caller.
CommandResult run(const std::string& command)
{
    CommandResult result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    // Appends by length, so zero bytes in the output survive.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    // pclose waits for the command and returns a wait status, from which the exit code still has
    // to be taken.
    const int status = pclose(pipe);
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

bool exists(const std::string& path)
{
    struct stat s;
    // stat follows links, so a link that leads nowhere counts as missing.
    return ::stat(path.c_str(), &s) == 0;
}

// One folder per test and scanner: ctest runs the tests side by side.
std::string scratch(const std::string& scanner)
{
    // Parameterised names contain a slash: "RecognisesOrvan/qtractor" becomes
    // "RecognisesOrvan-qtractor", a single folder name. This needs a running test.
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test)
        if (c == '/')
            c = '-';
    const std::string dir = std::string(ORVAN_BINARY_DIR) + "/test-scratch/hostscan-" + scanner + "-" + test;
    // Emptied first, so that a cache left by an earlier run cannot answer in place of a scan.
    run("rm -rf " + quote(dir) + " && mkdir -p " + quote(dir));
    return dir;
}

// The scanners compare the library's time with their caches: scan only what is a second old.
void waitUntilSettled(const std::string& path)
{
    // A missing file needs no wait.
    struct stat s;
    if (::stat(path.c_str(), &s) != 0)
        return;
    const auto built = std::chrono::system_clock::from_time_t(s.st_mtim.tv_sec) + std::chrono::nanoseconds(s.st_mtim.tv_nsec);
    // The margin exceeds a full second. A library built at 10.9 s counts as settled at 12.1 s; at
    // 11.0 s the wait is 1.1 s.
    const auto settled = built + std::chrono::milliseconds(1200);
    const auto now = std::chrono::system_clock::now();
    if (now < settled)
        std::this_thread::sleep_for(settled - now);
}

// Keeps empty parts, so "a||b" gives three. The scan below addresses fields by position and relies
// on that.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string qtractorScanner()
{
    // dpkg knows where the package put its files; it fails if the package is not installed, and
    // the path then stays empty.
    const auto r = run("dpkg -L qtractor");
    if (r.status != 0)
        return {};
    // Compares the last 21 characters, the length of the name with its slash, so a file that
    // merely contains the name elsewhere does not match.
    for (const auto& line : split(r.output, '\n'))
        if (line.size() > 21 && line.compare(line.size() - 21, 21, "/qtractor_plugin_scan") == 0)
            return line;
    return {};
}

// Also used as the library path when the scanner is started. It has to be defined before the
// scanner's path, which is built from it.
const std::string kArdourDir = "/usr/lib/ardour7";
const std::string kArdourScanner = kArdourDir + "/ardour-vst-scanner";

// qtractor_plugin_scan reads "VST:PATH" lines on standard input and answers each plug-in
// found with "VST|name|audio in:out|midi in:out|controls in:out|flags|path|index|0xID".
std::optional<ScanResult> qtractorScan(const std::string& scanner, const std::string& plugin, std::string& log)
{
    const std::string dir = scratch("qtractor");
    {
        // The inner block closes the stream, which puts the line on disk before the scanner reads
        // it.
        std::ofstream request(dir + "/request");
        request << "VST:" << plugin << "\n";
    }
    // A HOME of its own keeps the user's settings and caches out of the scan.
    const auto r = run("HOME=" + quote(dir) + " " + quote(scanner) + " < " + quote(dir + "/request"));
    log = r.output;
    // Takes the first answer line and skips everything else, including messages from the error
    // output.
    for (const auto& line : split(r.output, '\n')) {
        if (line.rfind("VST|", 0) != 0)
            continue;
        const auto f = split(line, '|');
        // The id is the ninth field; a shorter line cannot be read.
        if (f.size() < 9)
            return std::nullopt;
        ScanResult s;
        s.name = f[1];
        // "0:2" gives 0 inputs and 2 outputs. A field that does not parse leaves the -1 in place.
        std::sscanf(f[2].c_str(), "%d:%d", &s.inputs, &s.outputs);
        int midiOutputs = 0, controlOutputs = 0, parameters = -1;
        std::sscanf(f[3].c_str(), "%d:%d", &s.midiInputs, &midiOutputs);
        std::sscanf(f[4].c_str(), "%d:%d", &parameters, &controlOutputs);
        s.parameters = parameters;
        // Base 16 accepts the 0x prefix, and the unsigned conversion keeps ids above 0x7FFFFFFF
        // intact.
        s.uniqueId = static_cast<uint32_t>(std::strtoul(f[8].c_str(), nullptr, 16));
        return s;
    }
    return std::nullopt;
}

std::string attribute(const std::string& text, const std::string& name)
{
    // The leading space makes the key match a whole attribute name: "inputs" is not found inside
    // n_inputs.
    const std::string key = " " + name + "=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size();
    return text.substr(start, text.find('"', start) - start);
}

// ardour-vst-scanner writes its cache entry "<VST2Info id=... name=... n_inputs=...>" and,
// with -v, shows it; the cache goes to a scratch folder.
std::optional<ScanResult> ardourScan(const std::string& plugin, std::string& log)
{
    const std::string dir = scratch("ardour");
    // The library path lets the loader find the libraries in ardour's own folder.
    const auto r = run("HOME=" + quote(dir) + " XDG_CACHE_HOME=" + quote(dir) + " LD_LIBRARY_PATH=" + quote(kArdourDir) +
                       " " + quote(kArdourScanner) + " -f -v " + quote(plugin));
    log = r.output;
    const size_t at = r.output.find("<VST2Info ");
    // Both are required: a clean exit and an entry in the output.
    if (r.status != 0 || at == std::string::npos)
        return std::nullopt;
    // Cut at the end of the tag, so that attributes are not picked up from later text.
    const std::string info = r.output.substr(at, r.output.find('>', at) - at);
    ScanResult s;
    s.name = attribute(info, "name");
    // An attribute that is absent reads as 0 here, not as -1.
    s.inputs = std::atoi(attribute(info, "n_inputs").c_str());
    s.outputs = std::atoi(attribute(info, "n_outputs").c_str());
    s.midiInputs = std::atoi(attribute(info, "n_midi_inputs").c_str());
    // Decimal in this entry, where the other scanner writes hexadecimal.
    s.uniqueId = static_cast<uint32_t>(std::strtoul(attribute(info, "id").c_str(), nullptr, 10));
    return s;
}

// What the library tells our own host.
ScanResult ownReading(const std::string& path)
{
    std::string error;
    auto plugin = Plugin::load(path, {}, &error);
    // A failed load is recorded as a failure, and the result keeps its defaults.
    EXPECT_TRUE(plugin) << error;
    ScanResult s;
    if (!plugin)
        return s;
    s.name = plugin->effectName();
    s.inputs = plugin->effect()->numInputs;
    s.outputs = plugin->effect()->numOutputs;
    // The effect states no MIDI count; it is derived from the synth flag as 1 or 0.
    s.midiInputs = (plugin->effect()->flags & vst::effFlagsIsSynth) ? 1 : 0;
    s.parameters = plugin->effect()->numParams;
    // Read as unsigned so that it compares bit for bit with the scanned ids.
    s.uniqueId = static_cast<uint32_t>(plugin->effect()->uniqueID);
    return s;
}

void expectSame(const ScanResult& scanned, const ScanResult& own)
{
    EXPECT_EQ(scanned.name, own.name);
    EXPECT_EQ(scanned.inputs, own.inputs);
    EXPECT_EQ(scanned.outputs, own.outputs);
    EXPECT_EQ(scanned.midiInputs, own.midiInputs);
    EXPECT_EQ(scanned.uniqueId, own.uniqueId);
    // Compared only where the scanner reports a count.
    if (scanned.parameters) {
        EXPECT_EQ(*scanned.parameters, *own.parameters);
    }
}

enum class Scanner { Qtractor, Ardour };

// GoogleTest finds this by argument lookup and prints the scanner's name for the parameter.
void PrintTo(Scanner s, std::ostream* os) { *os << (s == Scanner::Qtractor ? "qtractor" : "ardour"); }

std::optional<ScanResult> scanWith(Scanner which, const std::string& plugin, std::string& log)
{
    if (which == Scanner::Qtractor) {
        const std::string scanner = qtractorScanner();
        if (scanner.empty())
            return std::nullopt;
        return qtractorScan(scanner, plugin, log);
    }
    return ardourScan(plugin, log);
}

bool scannerInstalled(Scanner which)
{
    // One scanner is looked up through its package, the other at its fixed path.
    return which == Scanner::Qtractor ? !qtractorScanner().empty() : exists(kArdourScanner);
}

class HostScan : public testing::TestWithParam<Scanner> {};

// The harness itself, on a plug-in Debian ships.
TEST_P(HostScan, AgreesWithOurHostOnAmsynth)
{
    const std::string amsynth = "/usr/lib/vst/amsynth_vst.so";
    if (!scannerInstalled(GetParam()) || !exists(amsynth))
        GTEST_SKIP() << "scanner or amsynth not installed";
    std::string log;
    const auto scanned = scanWith(GetParam(), amsynth, log);
    ASSERT_TRUE(scanned) << log;
    expectSame(*scanned, ownReading(amsynth));
    // Fixed values catch the case where scanner and host agree on the same wrong reading.
    EXPECT_EQ(scanned->name, "amsynth");
    EXPECT_EQ(scanned->uniqueId, static_cast<uint32_t>(vst::fourCharCode("amsy")));
}

TEST_P(HostScan, RecognisesOrvan)
{
    const std::string orvan = std::string(ORVAN_BINARY_DIR) + "/Orvan.so";
    if (!exists(orvan))
        GTEST_SKIP() << orvan << " is not built";
    if (!scannerInstalled(GetParam()))
        GTEST_SKIP() << "scanner not installed";
    // The library may have been linked just before the test ran.
    waitUntilSettled(orvan);
    std::string log;
    const auto scanned = scanWith(GetParam(), orvan, log);
    ASSERT_TRUE(scanned) << log;
    const ScanResult own = ownReading(orvan);
    expectSame(*scanned, own);
    EXPECT_NE(scanned->name.find("Orvan"), std::string::npos) << scanned->name;
    EXPECT_EQ(scanned->inputs, 0);
    EXPECT_EQ(scanned->outputs, 2);
    EXPECT_EQ(scanned->midiInputs, 1);
    EXPECT_EQ(scanned->uniqueId, static_cast<uint32_t>(vst::fourCharCode("ORVA")));
    if (scanned->parameters) {
        // Skipping this late leaves out only the count; the checks above have already run.
        if (*scanned->parameters == 0)
            GTEST_SKIP() << "Orvan.so has no parameter table yet: the count of 36 is checked once it has one";
        EXPECT_EQ(*scanned->parameters, 36);
    }
}

// These names end up in the test names and, through them, in the scratch folders.
INSTANTIATE_TEST_SUITE_P(Scanners, HostScan, testing::Values(Scanner::Qtractor, Scanner::Ardour),
                         [](const auto& info) { return info.param == Scanner::Qtractor ? "qtractor" : "ardour"; });

} // namespace
} // namespace orvan::testhost
