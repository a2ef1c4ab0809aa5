/*
 * Checks the platform helpers for size texts, folder listings, drives, XDG folders, symbolic
 * links, the program's folder and opening a path with the desktop's handler. Most tests build what
 * the helper reads: files and links in a temporary folder, an imitation mount table with its
 * device tree, environment variables set through ScopedEnvironment, or a script in place of
 * xdg-open. Where the real system is asked, mainly loose facts are checked, as the machine decides
 * the details. The scanner and the drive enumerator are both stepped with next until it reports
 * the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/DirectoryScanner.h"
#include "platform/DriveEnumerator.h"
#include "platform/SystemServices.h"

using namespace orvan;
using orvan::test::TemporaryFolder;

namespace {

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name)
    {
        // The old text is copied because the setenv below may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // Puts the old value back, or removes the variable if there was none.
    ~ScopedEnvironment() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    // Tells an unset variable from one set to an empty text, as old_ is empty in both cases.
    bool had_ = false;
    std::string old_;
};

TEST(FormatByteSize, Table)
{
    // Units step by 1024, but the change to the next unit can come earlier: 1000 / 1024 is 0.98
    // and prints as "1.0 kB". 102400 / 1024 is 100, printed without a decimal, while 1048575 is
    // just under 1024 kB and rounds up to it. Negative counts stay in bytes.
    struct Case {
        int64_t count;
        const char* expected;
    } cases[] = {
        {0, "0 b"},
        {-5, "-5 b"},
        {999, "999 b"},
        {1000, "1.0 kB"},
        {102400, "100 kB"},
        {1048575, "1024 kB"},
        {1048576, "1.0 MB"},
        {5LL << 30, "5.0 GB"},
        {1536LL << 30, "1.5 TB"},
        {INT64_MAX, "8.0 EB"},
    };
    for (const Case& c : cases) {
        char out[32];
        formatByteSize(out, sizeof out, c.count);
        EXPECT_STREQ(out, c.expected) << c.count;
    }
}

// Collects the names in a set, since the order in which a folder is read is not fixed. With
// create, a missing folder is made first.
std::set<std::string> scan(const char* folder, bool create = false)
{
    std::set<std::string> names;
    DirectoryScanner scanner(folder, create);
    char name[DirectoryScanner::maxNameLength + 2];
    while (scanner.next(name))
        names.insert(name);
    return names;
}

TEST(DirectoryScanner, ListsFilesFoldersAndHiddenItems)
{
    TemporaryFolder folder;
    const std::string root = folder.path();
    std::filesystem::create_directory(root + "/Presets");
    orvan::test::writeBytes(root + "/a.orp", {});
    orvan::test::writeBytes(root + "/.hidden", {});
    // 255 characters is the usual limit for a file name on Linux; the scanner is expected to hand
    // out the first 254.
    const std::string longName(300, 'n');
    orvan::test::writeBytes(root + "/" + longName.substr(0, 255), {});
    std::filesystem::create_directory_symlink(root + "/Presets", root + "/linked");
    std::filesystem::create_symlink(root + "/a.orp", root + "/shortcut");

    // Folders carry a leading slash, and links are listed as what they point to. The hidden file
    // is not skipped but appears as an empty name.
    const std::set<std::string> expected = {"/.", "/..", "/Presets", "a.orp", "", longName.substr(0, 254), "/linked", "shortcut"};
    EXPECT_EQ(scan(root.c_str()), expected);
    EXPECT_EQ(scan((root + "/").c_str()), expected);

    EXPECT_TRUE(scan((root + "/missing").c_str()).empty());
    // The new folder still lists its two dot entries, whereas the missing one above lists nothing
    // at all.
    EXPECT_EQ(scan((root + "/made/").c_str(), true), (std::set<std::string>{"/.", "/.."}));
}

TEST(DriveEnumerator, ClassifiesTheMountTable)
{
    TemporaryFolder folder;
    const std::string root = folder.path();
    // A block-device tree: sdb is removable and holds the partition sdb1.
    std::filesystem::create_directories(root + "/block-tree/sda/sda1");
    std::filesystem::create_directories(root + "/block-tree/sdb/sdb1");
    std::filesystem::create_directories(root + "/class");
    // The removable flag belongs to the disk, not to the partition. The stick is therefore
    // recognised only by following the link in class to sdb1 and looking at the folder above it.
    orvan::test::writeBytes(root + "/block-tree/sda/removable", orvan::test::bytesOf("0\n"));
    orvan::test::writeBytes(root + "/block-tree/sda/sda1/partition", orvan::test::bytesOf("1\n"));
    orvan::test::writeBytes(root + "/block-tree/sdb/removable", orvan::test::bytesOf("1\n"));
    orvan::test::writeBytes(root + "/block-tree/sdb/sdb1/partition", orvan::test::bytesOf("1\n"));
    std::filesystem::create_directory_symlink(root + "/block-tree/sda/sda1", root + "/class/sda1");
    std::filesystem::create_directory_symlink(root + "/block-tree/sdb/sdb1", root + "/class/sdb1");
    std::filesystem::create_directories(root + "/labels");
    // The link's name is the label, with \x20 for a space, and the last part of its target names
    // the device. Nothing is created at the target, so the link alone has to be enough.
    std::filesystem::create_symlink("../../sdb1", root + "/labels/MY\\x20STICK");

    // This mount point really exists, so its free space can be read.
    const std::string existing = root + "/mnt/stick";
    std::filesystem::create_directories(existing);
    // Each line gives device, mount point, file system type and options. A space in a path is
    // written as \040, so the disc is mounted at "/media/cd rom". The proc and tmpfs lines must
    // not show up as drives.
    std::ofstream(root + "/mounts") << "/dev/sda1 / ext4 rw 0 0\n"
                                    << "proc /proc proc rw 0 0\n"
                                    << "tmpfs /run tmpfs rw 0 0\n"
                                    << "/dev/sdb1 " << existing << " vfat rw 0 0\n"
                                    << "server:/music /net/music nfs4 rw 0 0\n"
                                    << "/dev/sr0 /media/cd\\040rom iso9660 ro 0 0\n"
                                    << "something /other fuse.weird rw 0 0\n";
    DriveEnumerator::Sources sources{root + "/mounts", root + "/class", root + "/labels"};
    DriveEnumerator drives(sources);

    struct Expected {
        int type;
        std::string root;
        std::string label;
    } expected[] = {
        {DriveEnumerator::fixed, "/", "Local Drive (/)"},
        {DriveEnumerator::optical, "/media/cd rom", "CD/DVD Drive (/media/cd rom)"},
        {DriveEnumerator::network, "/net/music", "Network Drive (/net/music)"},
        {DriveEnumerator::other, "/other", " (/other)"},
        {DriveEnumerator::removable, existing, "MY STICK (" + existing + ")"},
    };
    // Drives are expected in the order of their mount points. The list is sorted here because the
    // path of the temporary folder is known only at run time.
    std::vector<Expected> sorted(std::begin(expected), std::end(expected));
    std::sort(sorted.begin(), sorted.end(), [](const Expected& a, const Expected& b) { return a.root < b.root; });
    for (const Expected& e : sorted) {
        char label[DriveEnumerator::textCapacity], freeText[DriveEnumerator::textCapacity];
        ASSERT_EQ(drives.next(label, freeText), e.type) << e.root;
        EXPECT_EQ(drives.root(), e.root);
        EXPECT_EQ(label, e.label);
        // Only texts that do not depend on the machine's disks are compared in full; for the stick
        // below, the wording between the two sizes is enough.
        if (e.root == "/net/music" || e.root == "/other") {
            EXPECT_STREQ(freeText, "No media");
        }
        if (e.root == existing) {
            EXPECT_NE(std::string(freeText).find(" free of "), std::string::npos) << freeText;
        }
    }
    char label[DriveEnumerator::textCapacity];
    // The end right after the fifth drive also shows that proc and tmpfs were left out. The free
    // space text may be null.
    EXPECT_EQ(drives.next(label, nullptr), 0);

    EXPECT_TRUE(isOpticalVolume("/media/cd rom/Samples", root + "/mounts"));
    // "/media/cd" is the beginning of "/media/cd rom" as text but not a folder at or below it, so
    // the path belongs to the root drive.
    EXPECT_FALSE(isOpticalVolume("/media/cd", root + "/mounts"));
    EXPECT_FALSE(isOpticalVolume((existing + "/x").c_str(), root + "/mounts"));
}

TEST(DriveEnumerator, TheSystemsOwnTableHasARoot)
{
    DriveEnumerator drives;
    char label[DriveEnumerator::textCapacity], freeText[DriveEnumerator::textCapacity];
    bool sawRoot = false;
    // Type 0 marks the end of the table, so it can serve as the loop condition.
    while (int type = drives.next(label, freeText)) {
        EXPECT_GE(type, 1);
        EXPECT_LE(type, 5);
        sawRoot = sawRoot || std::string(drives.root()) == "/";
    }
    EXPECT_TRUE(sawRoot);
    EXPECT_GT(diskFreeBytes("/"), 0u);
    // A folder that does not exist counts as having no free space.
    EXPECT_EQ(diskFreeBytes("/no/such/folder"), 0u);
    EXPECT_FALSE(isOpticalDrive("/"));
}

TEST(SpecialFolders, FollowTheXdgFolders)
{
    TemporaryFolder folder;
    const ScopedEnvironment home("HOME", folder.path());
    const ScopedEnvironment config("XDG_CONFIG_HOME", folder.path() + "/cfg");
    const ScopedEnvironment data("XDG_DATA_HOME", folder.path() + "/data");
    ::unsetenv("XDG_DESKTOP_DIR");
    char out[260];

    specialFolderPath(out, sizeof out, commonFilesFolder, "Vemo/");
    EXPECT_EQ(std::string(out), folder.path() + "/data/Vemo/");
    // user-dirs.dirs does not exist yet and XDG_DESKTOP_DIR is unset, so the desktop falls back to
    // the folder below HOME. A null tail leaves just the folder with its slash.
    specialFolderPath(out, sizeof out, desktopFolder, nullptr);
    EXPECT_EQ(std::string(out), folder.path() + "/Desktop/");

    std::filesystem::create_directories(folder.path() + "/cfg");
    // Once the file exists its entry wins, with $HOME replaced by the value set above. This relies
    // on the file being read afresh, not remembered from the previous call.
    std::ofstream(folder.path() + "/cfg/user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    specialFolderPath(out, sizeof out, desktopFolder, "Orvan.orp");
    EXPECT_EQ(std::string(out), folder.path() + "/Schreibtisch/Orvan.orp");

    // The buffer still holds the previous path, so the empty text shows that an unknown folder
    // number clears it.
    specialFolderPath(out, sizeof out, 7, "x");
    EXPECT_STREQ(out, "");
}

TEST(Shortcuts, ResolveToTheirTargets)
{
    TemporaryFolder folder;
    const std::string root = folder.path();
    std::filesystem::create_directory(root + "/Content");
    orvan::test::writeBytes(root + "/pack.orp", {});
    std::filesystem::create_symlink(root + "/pack.orp", root + "/link-to-file");
    // A relative target counts from the folder that holds the link, not from the working
    // directory.
    std::filesystem::create_symlink("Content", root + "/link-to-folder");
    std::filesystem::create_symlink(root + "/link-to-file", root + "/link-to-link");
    std::filesystem::create_symlink(root + "/gone", root + "/dangling");

    struct Case {
        std::string path;
        bool resolves;
        std::string target;
    } cases[] = {
        {root + "/link-to-file", true, root + "/pack.orp"},
        {root + "/link-to-folder", true, root + "/Content/"},
        {root + "/link-to-link", true, root + "/pack.orp"},
        {root + "/dangling", false, ""},
        {root + "/pack.orp", false, ""},
    };
    for (const Case& c : cases) {
        // The path is replaced in place, so each case needs a writable copy.
        char path[260];
        std::snprintf(path, sizeof path, "%s", c.path.c_str());
        EXPECT_EQ(resolveShortcutPath(path, sizeof path), c.resolves) << c.path;
        // A folder gains a trailing slash and a chain of links is followed to its end. A dangling
        // link or a plain file returns false and must leave the path as it was.
        EXPECT_EQ(std::string(path), c.resolves ? c.target : c.path);
    }
}

TEST(ModuleFolder, IsTheFolderOfThisProgram)
{
    char out[260];
    ASSERT_TRUE(moduleFolder(out, sizeof out));
    // readlink adds no terminator; the zeroed array and the byte held back supply it.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // Unlike the folders from specialFolderPath, this one comes without a trailing slash.
    EXPECT_EQ(std::string(out), std::filesystem::path(self).parent_path().string());
}

TEST(ShellOpen, PassesThePathAsOneArgumentWithoutAShell)
{
    TemporaryFolder folder;
    const std::string log = folder.file("opened");
    const std::string handler = folder.file("xdg-open");
    // Each call appends its argument count and first argument. A path split at its spaces would
    // show a count above 1, and one expanded by a shell would show a changed text.
    std::ofstream(handler) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log << "'\n";
    ::chmod(handler.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    // The temporary folder goes first in PATH, so the script is found before any installed
    // xdg-open.
    const ScopedEnvironment path("PATH", folder.path() + ":" + (oldPath ? oldPath : ""));

    const std::vector<std::string> arguments = {
        "http://example.invalid/a?b=1&c=2", "/tmp/My File; rm -rf ~ $(id) `id`.txt", "-option-looking"};
    for (const std::string& a : arguments)
        shellOpen(a.c_str());
    // An empty path must not start the handler, so three lines are expected in all.
    shellOpen("");
    std::string text;
    // The handlers may still be running when shellOpen returns, so the log is read again every 20
    // ms, for 10 s at most. Counting line ends keeps a half-written line from passing as complete.
    for (int wait = 0; wait < 500; ++wait) {
        std::ifstream in(log);
        text.assign(std::istreambuf_iterator<char>(in), {});
        if (std::count(text.begin(), text.end(), '\n') >= 3)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The handlers can finish in any order, so the lines are compared as a set.
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    // The leading "./" keeps a name that starts with a dash from being taken for an option.
    EXPECT_EQ(lines, (std::set<std::string>{"1|" + arguments[0], "1|" + arguments[1], "1|./-option-looking"}));
}

} // namespace
