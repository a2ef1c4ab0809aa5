/*
 * Searches folder trees on faked volumes for the test tone, and drives the editor's search steps
 * on top of that search. FakeDrives writes a mount table and block device entries into a
 * TempFolder and points the drive enumerator at them, so the machine's own drives stay out of it.
 * The table of cases calls the search directly. The fixture tests open a ContentSearchSteps, call
 * idle until the search thread's outcome is handled, and then check the content path and the calls
 * recorded by FakeEditorPort. Search state outlives each ContentSearchSteps object, so the fixture
 * resets it around every test.
 */
#include "content/Catalog.h"
#include "content/ContentLibrary.h"
#include "content/ContentSearch.h"
#include "content/ContentSearchSteps.h"

#include "../content/FakeEditorPort.h"
#include "../content/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace orvan;

namespace {

struct FakeDrive {
    const char* name;
    // The type as a mount table names it. It sorts the drive: nfs4 is a network volume, iso9660 an
    // optical one and tmpfs a memory one.
    const char* fileSystem;
    bool removable;
};

// Volumes of a mount table written for the test, each a folder below drives/.
class FakeDrives {
public:
    // The block folder is made at once, so it exists even when no removable drive is added.
    explicit FakeDrives(const TempFolder& t) : t_(t) { t.mkdir("block"); }

    // Returns the root with a closing slash, the form used for content paths, while the mount
    // table gets it without one.
    std::string add(const FakeDrive& drive)
    {
        const std::string root = t_ / ("drives/" + std::string(drive.name));
        t_.mkdir("drives/" + std::string(drive.name));
        // One line in the layout of /proc/mounts: device, mount point, type, options and two
        // numbers. Spaces separate the fields, so drive names must not contain any.
        table_ += "/dev/orvan-" + std::string(drive.name) + " " + root + " " + drive.fileSystem + " rw 0 0\n";
        // As in /sys/block, a removable device has a file holding 1. A fixed drive gets no entry
        // at all here.
        if (drive.removable)
            t_.write("block/orvan-" + std::string(drive.name) + "/removable", "1\n");
        // write replaces the file, so the whole table collected so far is written each time.
        t_.write("mounts", table_);
        return root + "/";
    }

    DriveEnumerator::Sources sources() const
    {
        DriveEnumerator::Sources s;
        s.mountTable = t_ / "mounts";
        s.blockDevices = t_ / "block";
        s.labels = t_ / "labels";
        return s;
    }

private:
    const TempFolder& t_;
    std::string table_;
};

// nested("d", 3) gives "d/d/d/", and zero levels give an empty string.
std::string nested(const std::string& part, int levels)
{
    std::string path;
    for (int k = 0; k < levels; ++k)
        path += part + "/";
    return path;
}

struct SearchCase {
    const char* label;
    std::vector<FakeDrive> drives;
    std::vector<std::string> files; // below drives/
    std::vector<std::pair<std::string, std::string>> links; // link below drives/, target below the test folder
    std::string expected; // below drives/; empty: nothing found
};

// The folders have their exact case but the file name does not, so each case that expects a hit
// with it also shows that the file name is matched without regard to case.
const std::string kTone = "Samples/ROM/0testtone.ors";

// Drives are searched by kind: fixed, then removable, then network. The cases for this put the
// drive that should win second in the mount table, so table order alone would give the wrong
// folder.
std::vector<SearchCase> searchCases()
{
    // The two depth cases stay well below 260 characters (60 levels of "d/" are only 120), so the
    // depth bound alone decides them. In the last case the root takes about 32 characters and each
    // level 81: two levels give 194, the third 275, which is too long to enter.
    return {
        {"found on a second drive", {{"a", "ext4", false}, {"b", "ext4", false}},
         {"a/Data/notes.txt", "b/Music/Lib/" + kTone}, {}, "b/Music/Lib/"},
        {"fixed drives before removable ones", {{"a", "ext4", true}, {"b", "ext4", false}},
         {"a/X/Samples/ROM/0TestTone.ors", "b/Y/Samples/ROM/0TESTTONE.ORS"}, {}, "b/Y/"},
        {"removable drives before network ones", {{"n", "nfs4", false}, {"r", "vfat", true}},
         {"n/A/" + kTone, "r/B/" + kTone}, {}, "r/B/"},
        {"network drives are searched last", {{"n", "nfs4", false}, {"r", "vfat", true}},
         {"n/A/" + kTone, "r/B/other.ors"}, {}, "n/A/"},
        {"optical and memory volumes are never searched", {{"c", "iso9660", false}, {"m", "tmpfs", false}},
         {"c/A/" + kTone, "m/B/" + kTone}, {}, ""},
        {"the two folders above the test file are exact", {{"a", "ext4", false}},
         {"a/L1/samples/rom/0TestTone.ors", "a/L2/Sample/ROM/0TestTone.ors", "a/L3/0TestTone.ors"}, {}, ""},
        {"windows right below a root is skipped", {{"a", "ext4", false}},
         {"a/Windows/Lib/" + kTone, "a/Users/windows/Lib/" + kTone}, {}, "a/Users/windows/Lib/"},
        {"hidden folders are skipped", {{"a", "ext4", false}}, {"a/.cache/Lib/" + kTone}, {}, ""},
        {"links are never followed, a loop ends", {{"a", "ext4", false}}, {"outside/Lib/" + kTone, "a/Data/x.txt"},
         {{"a/loop", "drives/a"}, {"a/Data/up", "drives"}, {"a/out", "outside"}}, ""},
        {"a deep tree within the bound", {{"a", "ext4", false}}, {"a/" + nested("d", 40) + "Lib/" + kTone}, {},
         "a/" + nested("d", 40) + "Lib/"},
        {"a tree deeper than the bound", {{"a", "ext4", false}}, {"a/" + nested("d", 60) + "Lib/" + kTone}, {}, ""},
        {"paths of 260 characters are not entered", {{"a", "ext4", false}},
         {"a/" + nested(std::string(80, 'p'), 3) + "Lib/" + kTone}, {}, ""},
    };
}

class DriveSearch : public testing::TestWithParam<SearchCase> {};

} // namespace

TEST_P(DriveSearch, FindsTheContentFolder)
{
    const SearchCase& c = GetParam();
    TempFolder t;
    FakeDrives drives(t);
    for (const FakeDrive& d : c.drives)
        drives.add(d);
    for (const std::string& f : c.files)
        t.write("drives/" + f, "tone");
    for (const auto& [link, target] : c.links)
        ASSERT_EQ(::symlink((t / target).c_str(), (t / ("drives/" + link)).c_str()), 0);

    ContentSearchStats stats;
    std::string found;
    const bool hit = searchDrivesForContent(drives.sources(), stats, found);
    EXPECT_EQ(hit, !c.expected.empty());
    // The result is the folder that holds Samples/, with a closing slash, not the folder of the
    // tone itself. Without a hit the string stays empty.
    EXPECT_EQ(found, c.expected.empty() ? "" : t / ("drives/" + c.expected));
    if (hit) {
        EXPECT_TRUE(holdsTestTone(found.c_str())) << "the found folder passes the check of a known folder";
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, DriveSearch, testing::ValuesIn(searchCases()),
                         [](const testing::TestParamInfo<SearchCase>& info) {
                             std::string name = info.param.label;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique, so labels may not differ by
                             // punctuation alone. The cast matters because isalnum is undefined
                             // for negative char values.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(DriveSearch, StaysOnTheVolumeItStartedOn)
{
    TempFolder t;
    FakeDrives drives(t);
    const std::string root = drives.add({"a", "ext4", false});
    t.mkdir("drives/a/mnt");
    if (::mount("tmpfs", (root + "mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // Written after the mount, so the file lands on the tmpfs and not on the volume below it.
    t.write("drives/a/mnt/Lib/" + kTone, "tone");
    ContentSearchStats stats;
    std::string found;
    // The result is kept and checked only after the unmount, since TempFolder could not remove a
    // folder that is still a mount point.
    const bool hit = searchFolderForTestTone(stats, found, root.c_str());
    ::umount((root + "mnt").c_str());
    EXPECT_FALSE(hit) << "a mount below the root belongs to another volume";
}

namespace {

struct SearchStepsFixture : testing::Test {
    void SetUp() override
    {
        ContentSearchSteps::resetProcessState();
        setContentPath("");
    }
    void TearDown() override
    {
        ContentSearchSteps::resetProcessState();
        setContentPath("");
        // Loading a found folder and the sample check both put entries into this shared catalog.
        sampleCatalog().init(30, "", "", true, 1, "");
    }

    // Idle steps until the search's outcome was handled; bounded by a count, not by a time.
    static void idleUntilDone(ContentSearchSteps& steps)
    {
        // The sleep lets the search thread run. With 1 ms a round, the loop gives up after 20
        // seconds at the earliest.
        for (int k = 0; k < 20000 && steps.searchPending(); ++k) {
            steps.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_FALSE(steps.searchPending());
    }

    // Must stay declared before drives, which keeps a reference to it and creates a folder in it
    // while being constructed.
    TempFolder t;
    FakeDrives drives{t};
    FakeEditorPort port;
};

struct KnownFolderCase {
    const char* label;
    std::string file; // below the content folder
    bool kept;
};

} // namespace

TEST_F(SearchStepsFixture, AKnownContentFolderIsKeptOnlyWithItsTestFile)
{
    const KnownFolderCase cases[] = {
        {"exact name", "Samples/ROM/0TestTone.ors", true},
        {"name in another case", "Samples/ROM/0testtone.ORS", true},
        {"no test file", "Samples/ROM/other.ors", false},
        {"folders in another case", "samples/rom/0TestTone.ors", false},
    };
    // This volume is empty and the known folders lie outside it, so a search started after a
    // refusal cannot set another content path.
    drives.add({"a", "ext4", false});
    for (const KnownFolderCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Makes searchStarted() below speak of this case alone.
        ContentSearchSteps::resetProcessState();
        // The address difference is the case's index, giving known-0/, known-1/ and so on. It
        // works only because c is a reference into the array.
        const std::string folder = t / ("known-" + std::to_string(&c - cases) + "/");
        // write expects a path relative to the temporary folder, so that prefix is cut off again.
        t.write(folder.substr(t.path().size()) + c.file, "tone");
        setContentPath(folder.c_str());
        ContentSearchSteps steps(port, drives.sources());
        steps.open();
        EXPECT_EQ(std::string(contentPath()), c.kept ? folder : "");
        EXPECT_EQ(ContentSearchSteps::searchStarted(), !c.kept) << "a usable folder starts no search";
        steps.close();
    }
}

TEST_F(SearchStepsFixture, AFolderOnAnOpticalDiscIsNotKept)
{
    const std::string root = drives.add({"dvd", "iso9660", false});
    // The test file is in place under its exact name, so only the file system type can lead to the
    // refusal.
    t.write("drives/dvd/" + std::string(kTestToneFolder) + kTestToneName, "tone");
    setContentPath(root.c_str());
    ContentSearchSteps steps(port, drives.sources());
    steps.validateContentPath();
    EXPECT_STREQ(contentPath(), "");
}

TEST_F(SearchStepsFixture, AFoundFolderIsLoadedAndEveryLaterOpenLoadsItAgain)
{
    drives.add({"a", "ext4", false});
    drives.add({"b", "ext4", false});
    t.write("drives/b/Music/Lib/" + kTone, "tone");
    const std::string expected = t / "drives/b/Music/Lib/";

    ContentSearchSteps first(port, drives.sources());
    first.open();
    // The search counts as pending until an idle step has handled its outcome, not merely until
    // the thread ends.
    EXPECT_TRUE(first.searchPending());
    idleUntilDone(first);
    EXPECT_EQ(std::string(contentPath()), expected);
    EXPECT_EQ(port.found, std::vector<std::string>{expected});
    EXPECT_EQ(port.readyCalls, 1);
    EXPECT_FALSE(ContentSearchSteps::searchThreadRunning());
    const std::string& status = port.texts["BusyStatus.currentFile"];
    int volumes = -1, folders = -1, files = -1, consumed = 0;
    // sscanf does not count %n, so a full match returns 3. consumed then holds the length read,
    // and its equality with the text size shows that nothing follows the last number.
    EXPECT_EQ(std::sscanf(status.c_str(), "Volumes: %d     Folders: %d     Files: %d%n", &volumes, &folders,
                          &files, &consumed),
              3)
        << status;
    EXPECT_EQ(size_t(consumed), status.size()) << status;
    // The content lies on the second drive, so both volumes were visited.
    EXPECT_EQ(volumes, 2) << status;
    EXPECT_TRUE(folders >= 0 && files >= 0) << status;
    first.close();

    FakeEditorPort again;
    ContentSearchSteps second(again, drives.sources());
    second.open();
    EXPECT_TRUE(second.searchPending());
    EXPECT_FALSE(ContentSearchSteps::searchThreadRunning()) << "no second search";
    // The outcome of the first search is kept for the process, so a single idle step delivers it
    // to the new editor.
    second.idle();
    EXPECT_EQ(again.found, std::vector<std::string>{expected});
    second.close();
}

TEST_F(SearchStepsFixture, NoContentIsReportedOncePerProcess)
{
    drives.add({"a", "ext4", false});
    t.write("drives/a/Data/x.txt", "x");
    // Answers the first message with something other than Yes, which is 1 in FakeEditorPort; the
    // second message follows from that.
    port.answers = {0};
    ContentSearchSteps first(port, drives.sources());
    first.open();
    idleUntilDone(first);
    ASSERT_EQ(port.messages.size(), 2u);
    EXPECT_EQ(port.messages[0].flags, 0x10004u);
    EXPECT_EQ(port.messages[0].title, "ERR_NO_CONTENT_H");
    EXPECT_EQ(port.messages[0].text, "ERR_NO_CONTENT_B");
    EXPECT_EQ(port.messages[1].flags, 0x20001u);
    EXPECT_EQ(port.messages[1].text, "ERR_NO_CONTENT_NO_B");
    EXPECT_EQ(port.texts["BusyStatus.status"], "Content NOT found");
    EXPECT_EQ(port.texts["BusyStatus.currentFile"], "Please unload ORVAN");
    EXPECT_TRUE(port.found.empty());

    FakeEditorPort other;
    ContentSearchSteps second(other, drives.sources());
    second.open();
    idleUntilDone(second);
    // The messages are not repeated, but a newly opened editor still gets the status text.
    EXPECT_TRUE(other.messages.empty());
    EXPECT_EQ(other.texts["BusyStatus.currentFile"], "Please unload ORVAN");
}

TEST_F(SearchStepsFixture, ClosingTheEditorJoinsTheSearchAndReopeningRestartsIt)
{
    drives.add({"a", "ext4", false});
    // Makes 1200 folders, so that the search is likely still busy when the editor closes.
    for (int k = 0; k < 400; ++k)
        t.mkdir("drives/a/f" + std::to_string(k) + "/g/h");

    for (int round = 0; round < 3; ++round) {
        ContentSearchSteps steps(port, drives.sources());
        steps.open();
        EXPECT_TRUE(ContentSearchSteps::searchStarted());
        steps.idle();
        steps.close();
        EXPECT_FALSE(ContentSearchSteps::searchThreadRunning()) << "the close waited for the thread";
        // Thread timing decides whether the close stops the search or finds it finished, so both
        // are accepted. A stopped search clears the started state by itself.
        if (!ContentSearchSteps::searchStarted())
            continue; // stopped: the next open searches again
        // The search had ended before the close: its outcome waits for the next open.
        ContentSearchSteps::resetProcessState();
    }
    EXPECT_STREQ(contentPath(), "");
}

TEST(SampleRom, WarningsFollowTheNumberOfFactorySamples)
{
    // The counts lie on both sides of each change: 0 and 1, 1 and 2, 197 and 198, 504 and 505. A
    // null key means no warning, and EXPECT_STREQ treats two null pointers as equal.
    const std::pair<int, const char*> cases[] = {
        {0, nullptr}, {1, "ERR_SMP_ONLY_TEST_B"}, {2, "ERR_SMP_ONLY_DEMO_B"}, {100, "ERR_SMP_ONLY_DEMO_B"},
        {197, "ERR_SMP_ONLY_DEMO_B"}, {198, "ERR_SMP_INCOMPLETE_B"}, {300, "ERR_SMP_INCOMPLETE_B"},
        {504, "ERR_SMP_INCOMPLETE_B"}, {505, nullptr},
    };
    for (const auto& [count, key] : cases)
        EXPECT_STREQ(sampleRomWarning(count), key) << count;
}

TEST_F(SearchStepsFixture, SampleCheckCountsFactoryFilesOnly)
{
    Catalog& samples = sampleCatalog();
    samples.init(30, "", "", true, 1, "");
    // Only these 100 files count, although "rom" is in lower case. Counting the 200 Pack files too
    // would give 300 and the warning for an incomplete set; counting none would give no message.
    for (int k = 0; k < 100; ++k)
        samples.add(("rom/tone" + std::to_string(k)).c_str(), nullptr, nullptr, kCatalogFile);
    samples.add("ROM", nullptr, nullptr, kCatalogFolder);
    for (int k = 0; k < 200; ++k)
        samples.add(("Pack/tone" + std::to_string(k)).c_str(), nullptr, nullptr, kCatalogFile);
    setContentPath(t.path().c_str());
    ContentSearchSteps steps(port, drives.sources());
    steps.checkSampleRom();
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].flags, 0x10001u);
    EXPECT_EQ(port.messages[0].title, "ERR_GENERAL_H");
    EXPECT_EQ(port.messages[0].text, "ERR_SMP_ONLY_DEMO_B");
}
