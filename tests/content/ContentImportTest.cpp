/*
 * Builds real zip archives with Python, scrambles them into packages and imports them into a
 * temporary content folder, then compares the files on disk, the result codes and the messages
 * shown to the user. The fixture points the global content path and catalogs at that folder, and a
 * fake editor port records what the importer reports. Refused packages are judged by snapshots
 * taken before and after, which must be identical. The last tests cover how packages are found on
 * a desktop, through subfolders and symbolic links. The machine needs python3 and unzip, and one
 * test skips itself when it may not mount a file system.
 */
#include "content/Catalog.h"
#include "content/ContentImport.h"
#include "content/ContentInfo.h"
#include "content/ContentLibrary.h"
#include "platform/Scrambler.h"

#include "FakeEditorPort.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

using namespace orvan;
namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same seed gives the same bytes on every run. Random bytes hardly shrink under deflate, so a
// member's size is also roughly its size in the package.
std::string noise(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, 0);
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

struct Member {
    std::string name; // a name ending in "/" is a folder
    std::string bytes;
};

// Writes the members with Python's zipfile (deflated, names as given), optionally breaks the
// deflate stream of one member, and scrambles the archive with the package key.
const char* kMakeZip = R"(
import sys, zipfile
out, broken, args = sys.argv[1], sys.argv[2], sys.argv[3:]
with zipfile.ZipFile(out, 'w') as z:
    for name, source in zip(args[0::2], args[1::2]):
        info = zipfile.ZipInfo(name)
        info.compress_type = zipfile.ZIP_STORED if name.endswith('/') else zipfile.ZIP_DEFLATED
        z.writestr(info, open(source, 'rb').read())
if broken:
    with zipfile.ZipFile(out) as z:
        offset = z.getinfo(broken).header_offset
    data = bytearray(open(out, 'rb').read())
    start = offset + 30 + int.from_bytes(data[offset + 26:offset + 28], 'little') + int.from_bytes(data[offset + 28:offset + 30], 'little')
    data[start] = 0xFF  # a reserved deflate block type
    open(out, 'wb').write(bytes(data))
)";

// Each member's bytes go to a numbered source file, and the script receives name and source in
// pairs, so the archive can carry names that could not exist as files here, such as "../evil.fxp".
// The names stand in single quotes on the shell command line and must not contain one themselves.
// An empty `broken` leaves the archive intact.
std::string plainZip(const TempFolder& t, const std::string& file, const std::vector<Member>& members,
                     const std::string& broken = "")
{
    t.write("zipsrc/script.py", kMakeZip);
    std::string command = "python3 '" + (t / "zipsrc/script.py") + "' '" + (t / file) + "' '" + broken + "'";
    int k = 0;
    for (const Member& m : members) {
        const std::string source = "zipsrc/m" + std::to_string(k++);
        t.write(source, m.bytes);
        command += " '" + m.name + "' '" + (t / source) + "'";
    }
    // Python opens the archive for writing but does not create its folder.
    fs::create_directories(fs::path(t / file).parent_path());
    EXPECT_EQ(std::system(command.c_str()), 0);
    return t / file;
}

// The scrambler runs over the whole archive in one pass from offset 0, and the result replaces the
// plain zip under the same path. The key must fit the kind of package: ScrambleKey::skin or
// ScrambleKey::expansion.
std::string makePackage(const TempFolder& t, const std::string& file, const std::vector<Member>& members,
                        uint32_t key, const std::string& broken = "")
{
    const std::string path = plainZip(t, file, members, broken);
    std::string bytes = readFile(path);
    Scrambler scrambler;
    scrambler.setKey(key);
    scrambler.apply(bytes.data(), bytes.size(), 0);
    t.write(file, bytes);
    return path;
}

// Every file below root with its bytes; folders as names ending in "/".
std::map<std::string, std::string> snapshot(const std::string& root)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(root))
        return files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Names are relative to root, so two snapshots compare equal only when both were taken
        // with the same root string.
        const std::string name = item.path().string().substr(root.size());
        files[item.is_directory() ? name + "/" : name] = item.is_directory() ? "" : readFile(item.path());
    }
    return files;
}

const std::string kSkinInfo = "1 2.2.0 Night_Blue Ann NB A_blue_skin";

// The content path, the info list and the catalogs are global and outlive a test, so SetUp and
// TearDown both reset the info list and TearDown detaches the rest from the temporary folder.
struct ImportFixture : testing::Test {
    void SetUp() override
    {
        freeContentInfoList();
        useContentFolder(t / "content/");
    }
    void TearDown() override
    {
        freeContentInfoList();
        setContentPath("");
        for (Catalog* c : {&sampleCatalog(), &presetCatalog(), &arpCatalog(), &gateCatalog(), &fxCatalog(),
                           &skinCatalog(), &expansionCatalog()})
            c->init(30, "", "", true, 1, "");
    }
    // The order matters: the folder exists before the content path names it, and folders.skins is
    // only usable once loadContentLibrary has filled `folders`. A test may call this again to move
    // the content elsewhere, as the full disk test does.
    void useContentFolder(const std::string& folder)
    {
        content = folder;
        fs::create_directories(content);
        setContentPath(content.c_str());
        loadContentLibrary(folders, "");
        fs::create_directories(folders.skins);
    }
    std::string skinPackage(const std::string& file, const std::string& info = kSkinInfo)
    {
        return makePackage(t, file, {{"Info.osd", info}, {"Skin.xml", "<skin/>"}}, ScrambleKey::skin);
    }

    TempFolder t;
    std::string content;
    ContentFolders folders{};
    FakeEditorPort port;
    // Declared after port, which it is constructed with, so the port exists first and is destroyed
    // last.
    ContentImport import{port};
};

} // namespace

TEST_F(ImportFixture, SkinIsCopiedUnchangedUnderItsInfoName)
{
    const std::string package = skinPackage("pkgs/download.osk");
    // Only this text gets a translation; the others show up in the message as their id in angle
    // brackets, which makes the order of its parts visible.
    port.translations["NTC_EXP_IMPORT_SUMMARY_B"] = "%d skin(s) and %d expansion(s) imported. ";
    import.importChosenPackages({package}, folders);

    EXPECT_EQ(readFile(content + "Skins/Night Blue.osk"), readFile(package));
    EXPECT_EQ(import.skinsImported(), 1);
    ASSERT_EQ(port.messages.size(), 1u);
    // Flags for a run without failures; a summary that lists failures has 0x10001 instead.
    EXPECT_EQ(port.messages[0].flags, 0x20001u);
    EXPECT_EQ(port.messages[0].title, "NTC_EXP_IMPORT_H");
    EXPECT_EQ(port.messages[0].text,
              "1 skin(s) and 0 expansion(s) imported. <NTC_EXP_IMPORT_SUCCESS_B><NTC_EXP_IMPORT_READY_B>");
    EXPECT_EQ(port.importsStarted, 1);
    EXPECT_EQ(port.importsFinished, 1);
    EXPECT_EQ(port.texts["BusyStatus.status"], "Import finished. Waiting for user");
}

TEST_F(ImportFixture, ExpansionIsUnpackedAsUnzipSeesItAndReplacesOlderPresets)
{
    // Both presets have a prefixed counterpart in the package. "PD Warm" removes the old "Warm",
    // while "ZZ Cold" is installed beside "Cold", because ZZ is not a category.
    t.write("content/Presets/Pads/Warm.fxp", "older warm");
    t.write("content/Presets/Pads/Cold.fxp", "older cold");
    const std::vector<Member> members = {
        {"Samples/Pack/", ""},
        {"Samples/Pack/!Info.oed", "40 2.1.0 Pack Ann PK A_pack"},
        {"Samples/Pack/tone.ors", noise(150000, 1)},
        {"Presets/Pads/PD Warm.fxp", "categorised warm"},
        {"Presets/Pads/ZZ Cold.fxp", "not a category"},
        {"Presets/New Folder/Lead.fxp", "lead"},
    };
    const std::string package = makePackage(t, "pkgs/pack.orp", members, ScrambleKey::expansion);
    EXPECT_EQ(import.installExpansionPackage(package.c_str()), importOk);

    // The same members in an unscrambled archive, so that unzip gives an independent reference for
    // the unpacked bytes. Should unzip be missing, the pipe yields nothing and the comparison
    // fails, since no file member is empty.
    const std::string plain = plainZip(t, "pkgs/plain.zip", members);
    for (const Member& m : members) {
        if (m.name.back() == '/') {
            EXPECT_TRUE(fs::is_directory(content + m.name)) << m.name;
            continue;
        }
        std::string unzipped;
        FILE* pipe = ::popen(("unzip -p '" + plain + "' '" + m.name + "'").c_str(), "r");
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            unzipped.append(buffer, n);
        ::pclose(pipe);
        EXPECT_EQ(readFile(content + m.name), unzipped) << m.name;
    }
    EXPECT_FALSE(fs::exists(content + "Presets/Pads/Warm.fxp")) << "replaced by its categorised copy";
    EXPECT_EQ(readFile(content + "Presets/Pads/Cold.fxp"), "older cold");
    for (const auto& [name, bytes] : snapshot(content))
        EXPECT_EQ(name.find(".import"), std::string::npos) << "staging left behind: " << name;
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(port.values["Import.progress"].empty());
    EXPECT_FLOAT_EQ(port.values["Import.progress"].back(), 1.0f);
}

namespace {

struct RefusedCase {
    const char* label;
    bool skin;
    std::vector<Member> members; // empty: raw bytes instead
    std::string raw;
    int code;
    std::string broken = "";
};

// Apart from the defect its label names, a case is kept plausible, so the code shows which check
// refused it. With neither members nor raw bytes no file is written, which gives importNoAccess.
// The overlong name has 8 + 250 + 4 = 262 characters. In the last case a sound Warm.fxp precedes
// the broken member, so a preset that could already be unpacked must not reach the content either.
std::vector<RefusedCase> refusedCases()
{
    const std::string info = "50 2.2.0 Hostile Ann HO x";
    return {
        {"a package that is not there", false, {}, "", importNoAccess},
        {"bytes that are no archive", false, {}, noise(3000, 2), importIncomplete},
        {"a skin without info", true, {{"Skin.xml", "<skin/>"}}, "", importFailure},
        {"a skin for a newer program", true, {{"Info.osd", "2 2.3.0 Future Ann FU x"}}, "", importNewerVersion},
        {"a skin named to leave its folder", true, {{"Info.osd", "3 2.2.0 ../../Evil Ann EV x"}}, "", importFailure},
        {"an expansion for a newer program", false,
         {{"Samples/New/!Info.oed", "9 3.0.0 New Ann NW x"}, {"Presets/Pads/Warm.fxp", "newer"}}, "",
         importNewerVersion},
        {"a member climbing out", false, {{"Samples/H/!Info.oed", info}, {"../evil.fxp", "x"}}, "", importFailure},
        {"a member climbing out inside", false, {{"Presets/../../evil.fxp", "x"}}, "", importFailure},
        {"an absolute member", false, {{"/tmp/orvan-evil.fxp", "x"}}, "", importFailure},
        {"a member with backslashes", false, {{"Presets\\..\\..\\evil.fxp", "x"}}, "", importFailure},
        {"a member too long for a path", false, {{"Presets/" + std::string(250, 'n') + ".fxp", "x"}}, "",
         importFailure},
        {"a member that cannot be unpacked", false,
         {{"Presets/Pads/Warm.fxp", "newer"}, {"Samples/H/tone.ors", noise(5000, 3)}}, "", importFailure,
         "Samples/H/tone.ors"},
    };
}

class RefusedPackages : public ImportFixture, public testing::WithParamInterface<RefusedCase> {};

} // namespace

TEST_P(RefusedPackages, LeaveTheContentAsItWas)
{
    const RefusedCase& c = GetParam();
    t.write("content/Presets/Pads/Warm.fxp", "older warm");
    const std::string file = std::string("pkgs/package") + (c.skin ? ".osk" : ".orp");
    std::string path = t / file;
    if (!c.members.empty())
        path = makePackage(t, file, c.members, c.skin ? ScrambleKey::skin : ScrambleKey::expansion, c.broken);
    else if (!c.raw.empty())
        t.write(file, c.raw);
    // Taken after the package is written, and over the whole temporary folder rather than the
    // content alone: "../evil.fxp" would land beside content/, where this comparison still sees
    // it. Only the absolute member needs the separate check in /tmp.
    const auto before = snapshot(t.path());

    const int code = c.skin ? import.installSkinPackage(path.c_str(), folders.skins)
                            : import.installExpansionPackage(path.c_str());
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(snapshot(t.path()), before);
    EXPECT_FALSE(fs::exists("/tmp/orvan-evil.fxp"));
}

INSTANTIATE_TEST_SUITE_P(Hostile, RefusedPackages, testing::ValuesIn(refusedCases()),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameterised name, so "a skin without info" becomes
                             // "a_skin_without_info". Labels must still differ after this
                             // replacement.
                             std::string name = info.param.label;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(ImportFixture, SummaryNamesEveryFailureAndExplainsEachKindOnce)
{
    const std::string good = skinPackage("pkgs/good.osk");
    const std::string noInfo = makePackage(t, "pkgs/noinfo.osk", {{"Skin.xml", "x"}}, ScrambleKey::skin);
    const std::string noInfo2 = makePackage(t, "pkgs/noinfo2.osk", {{"Skin.xml", "y"}}, ScrambleKey::skin);
    const std::string newer =
        makePackage(t, "pkgs/newer.orp", {{"Samples/N/!Info.oed", "9 2.5.0 N A N x"}}, ScrambleKey::expansion);
    const std::string missing = t / "pkgs/missing.orp";
    port.translations["NTC_EXP_IMPORT_SUMMARY_B"] = "%d/%d. ";

    // The second list shows the order of the report: skins are handled before expansions, so
    // noinfo.osk comes ahead of missing.orp although it was given later. Two packages fail the
    // same way, yet that explanation appears once. The closing READY text is present only where
    // something was imported.
    struct Case {
        std::vector<std::string> list;
        std::string text;
        unsigned flags;
    } cases[] = {
        {{noInfo},
         "0/0. <NTC_EXP_IMPORT_ERRORS_B>\"noinfo.osk\" - <NTC_EXP_IMPORT_FAILURE_B>\n\n<NTC_EXP_IMPORT_FAILURE_EXP_B>",
         0x10001},
        {{missing, newer, good, noInfo, noInfo2},
         "1/0. <NTC_EXP_IMPORT_ERRORS_B>"
         "\"noinfo.osk\" - <NTC_EXP_IMPORT_FAILURE_B>\n"
         "\"noinfo2.osk\" - <NTC_EXP_IMPORT_FAILURE_B>\n"
         "\"missing.orp\" - <NTC_EXP_IMPORT_NOACCESS_B>\n"
         "\"newer.orp\" - <NTC_EXP_IMPORT_VERSION_B>\n"
         "\n<NTC_EXP_IMPORT_NOACCESS_EXP_B>\n\n<NTC_EXP_IMPORT_FAILURE_EXP_B>\n\n<NTC_EXP_IMPORT_VERSION_EXP_B>"
         "<NTC_EXP_IMPORT_READY_B>",
         0x10001},
    };
    for (const Case& c : cases) {
        // Messages pile up in the port, so without this the second case would find two.
        port.messages.clear();
        import.importPackages(c.list, folders);
        ASSERT_EQ(port.messages.size(), 1u);
        EXPECT_EQ(port.messages[0].text, c.text);
        EXPECT_EQ(port.messages[0].flags, c.flags);
    }
}

// Numbers replace %d, %i and %u in turn and %% becomes a percent sign. Everything else stays as
// text, as does a %d left over when the numbers run out: with {3, 4}, "%i%% %u %d" gives "3% 4
// %d".
TEST(ImportSummary, TranslatedFormatsOnlyTakeNumbers)
{
    const std::pair<const char*, const char*> cases[] = {
        {"%d skins, %d expansions", "3 skins, 4 expansions"},
        {"%s %n %x %i%% %u %d", "%s %n %x 3% 4 %d"},
        {"no numbers", "no numbers"},
        {"trailing %", "trailing %"},
    };
    for (const auto& [format, text] : cases)
        EXPECT_EQ(formatCounts(format, {3, 4}), text) << format;
}

TEST_F(ImportFixture, AFullDiskStopsTheImportAndKeepsTheContent)
{
    const std::string disk = t / "disk/";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // Unmounts on every way out, including a failed ASSERT, and before the fixture deletes the
    // temporary folder around the mount point.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{disk};
    // Must follow the mount, or the new content folder would be hidden beneath it.
    useContentFolder(disk + "content/");
    t.write("disk/content/Presets/Pads/Warm.fxp", "older warm");

    // 400000 bytes of noise cannot fit in 256k (262144 bytes), compressed or not. The packages lie
    // outside the small disk, so they use none of its space.
    const std::string big = makePackage(t, "pkgs/big.orp", {{"Presets/Pads/Warm.fxp", noise(400000, 4)}},
                                        ScrambleKey::expansion);
    const std::string small = makePackage(t, "pkgs/small.orp", {{"Presets/Pads/Small.fxp", "small"}},
                                          ScrambleKey::expansion);
    const auto before = snapshot(disk);
    import.importPackages({big, small}, folders);
    // small.orp would fit, but the import ends at the first lack of space and never installs it.
    EXPECT_EQ(import.resultCount(importNoSpace), 1);
    EXPECT_EQ(import.resultCount(importOk), 0) << "no package after a lack of space";
    EXPECT_EQ(snapshot(disk), before);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_NE(port.messages[0].text.find("<NTC_EXP_IMPORT_NOSPACE_EXP_B>"), std::string::npos);

    // A disk that fills up while a skin is copied: no partial skin, no temporary file.
    const std::string skin = skinPackage("pkgs/skin.osk");
    {
        std::ofstream fill(disk + "filler", std::ios::binary);
        const std::string block(4096, 'f');
        // The flush pushes each block to the disk at once, so the loop ends when the disk is full
        // and not merely when the stream's buffer is.
        while (fill.write(block.data(), std::streamsize(block.size())) && fill.flush()) {
        }
    }
    const auto full = snapshot(disk + "content/");
    // A skin copy that runs out of space reports importFailure, not importNoSpace as the expansion
    // did.
    EXPECT_EQ(import.installSkinPackage(skin.c_str(), folders.skins), importFailure);
    EXPECT_EQ(snapshot(disk + "content/"), full);
}

TEST(PackageCollection, DesktopPackagesAndProductFoldersOneLevelDeep)
{
    // Outside the test folder, whose own name holds the product's.
    char pattern[] = "/tmp/desk-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = std::string(pattern) + "/";
    struct Remove {
        std::string path;
        ~Remove() { fs::remove_all(path); }
    } remove{root};
    auto put = [&](const std::string& name) {
        fs::create_directories(fs::path(root + name).parent_path());
        std::ofstream(root + name) << "x";
    };
    // Expected are packages directly on the desktop, with the extension in either case, and those
    // directly inside a folder named after the product. deeper/d.orp lies one level too far down,
    // and Other, .hidden and Misc do not qualify.
    for (const char* name : {"Desktop/a.osk", "Desktop/b.ORP", "Desktop/notes.txt", "Desktop/My Orvan Packs/c.orp",
                             "Desktop/My Orvan Packs/deeper/d.orp", "Desktop/Other/e.osk", "Desktop/.hidden/x.osk",
                             "shared/f.orp", "OrvanShared/g.osk", "Misc/h.osk"})
        put(name);
    // The links have no extension, so the target decides. Both links to f.orp lead to one entry
    // under its real path, and Other/loop points back at the desktop to form a cycle.
    const std::pair<const char*, const char*> links[] = {
        {"Desktop/f link", "shared/f.orp"}, {"Desktop/f again", "shared/f.orp"},
        {"Desktop/to orvan", "OrvanShared"}, {"Desktop/to misc", "Misc"}, {"Desktop/Other/loop", "Desktop"},
    };
    for (const auto& [link, target] : links)
        ASSERT_EQ(::symlink((root + target).c_str(), (root + link).c_str()), 0);

    std::vector<std::string> list;
    collectPackageFiles(list, (root + "Desktop/").c_str(), false);
    std::vector<std::string> packages;
    // The list also holds folders, marked by a trailing slash, which are left out of the
    // comparison.
    std::copy_if(list.begin(), list.end(), std::back_inserter(packages),
                 [](const std::string& p) { return p.back() != '/'; });
    std::sort(packages.begin(), packages.end());
    std::vector<std::string> expected = {root + "Desktop/a.osk", root + "Desktop/b.ORP",
                                         root + "Desktop/My Orvan Packs/c.orp", root + "OrvanShared/g.osk",
                                         root + "shared/f.orp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(packages, expected);
}

TEST_F(ImportFixture, DesktopRescanImportsAPackageReachedTwiceOnce)
{
    char pattern[] = "/tmp/desk-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string desktop = std::string(pattern) + "/";
    const std::string skin = skinPackage("pkgs/skin.osk");
    // Two names for one file, on a desktop folder that the importer finds through XDG_DESKTOP_DIR.
    // The variable is set only around the rescan, so later tests do not inherit it.
    ASSERT_EQ(::symlink(skin.c_str(), (desktop + "one").c_str()), 0);
    ASSERT_EQ(::symlink(skin.c_str(), (desktop + "two").c_str()), 0);
    ::setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
    import.rescanDesktop(folders);
    ::unsetenv("XDG_DESKTOP_DIR");
    // Removes the links but not the package they point to.
    fs::remove_all(desktop);
    EXPECT_EQ(import.skinsImported(), 1);
    EXPECT_EQ(import.resultCount(importOk), 1);
    EXPECT_TRUE(fs::exists(content + "Skins/Night Blue.osk"));
}
