// Saves onto a full file system: a small tmpfs, mounted when the test runs as root.

#include "BrowserFixture.h"

#include "content/Catalog.h"
#include "editor/browser/PresetBrowser.h"
#include "editor/presetfiles/PresetFileLibrary.h"
#include "plugin/Synth.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace orvan {
namespace {

// Checks that saves onto a full disk fail cleanly, for presets and for arpeggiator presets. The
// disk is a 64 KiB tmpfs that SmallDisk mounts on a fresh temporary folder, and the test skips
// when the mount fails. One preset of each kind is saved while there is room, then fill() uses up
// the space, and saves over the old names and under new ones must report an error and leave files
// and catalogs as they were. The disk is declared before the catalog and browser, so it is
// unmounted after they are destroyed.
class SmallDisk {
public:
    SmallDisk()
    {
        char pattern[] = "/tmp/orvan-fulldisk-XXXXXX";
        // mkdtemp writes the final name into the array, so it can't be a string literal. On
        // failure path_ stays empty and the destructor has nothing to undo.
        if (!::mkdtemp(pattern))
            return;
        path_ = pattern;
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk()
    {
        // Unmounting comes first because rmdir fails on a mount point. MNT_DETACH works even if a
        // file there is still open.
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty())
            ::rmdir(path_.c_str());
    }
    bool mounted() const { return mounted_; }
    std::string root() const { return path_ + "/"; }
    // Writes a filler file until the file system is full.
    void fill() const
    {
        FILE* f = std::fopen((root() + "filler").c_str(), "wb");
        if (!f)
            return;
        std::vector<char> block(1024, 'f');
        // stdio buffers the blocks, so a full disk may show up at the flush and not at the write;
        // both are checked.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }

private:
    std::string path_;
    bool mounted_ = false;
};

std::string readAll(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

TEST(FullDiskTest, SavesAreReportedAndLoseNothing)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    const std::string root = disk.root();
    for (const char* folder : {"Presets/Pads", "Arp Presets"})
        std::filesystem::create_directories(root + folder);

    test::RecordingEvents events;
    auto synth = std::make_unique<Synth>(nullptr);
    Catalog catalog;
    catalog.init(125, (root + "Presets/").c_str(), ".fxp", true, 1, nullptr);
    catalog.rescan();
    PresetBrowser browser(catalog, root + "Presets/", events);
    browser.settings().warningsOverwrite = false;
    browser.fillCategoryList();
    browser.fillPresetList();
    arpCatalog().init(29, (root + "Arp Presets/").c_str(), ".oap", false, 1, nullptr);
    PresetFileLibrary library(*synth, {root + "Arp Presets/", root, root}, events);
    library.settings().warningsOverwrite = false;

    std::string name = "Kept";
    synth->setProgramName(name.data());
    ASSERT_TRUE(browser.saveCurrentPreset(*synth));
    std::strcpy(reinterpret_cast<char*>(synth->presetRecord().arpeggiator), "Kept");
    ASSERT_EQ(library.saveArpeggiator(), "Kept");
    const std::string keptPreset = readAll(root + "Presets/Pads/Kept.fxp");
    const std::string keptArp = readAll(root + "Arp Presets/Kept.oap");

    disk.fill();
    // The record now differs from the saved files, so an overwrite that got through would show in
    // the byte comparison below.
    synth->presetRecord().masterDelay[4] = 77;
    synth->presetRecord().arpeggiator[60] = 77;
    const int32_t records = catalog.count();

    EXPECT_FALSE(browser.saveCurrentPreset(*synth)); // over the old file
    EXPECT_EQ(events.lastText(), "ERR_SAVE_PRESET_B");
    name = "New";
    synth->setProgramName(name.data());
    EXPECT_FALSE(browser.saveCurrentPreset(*synth));
    EXPECT_EQ(catalog.count(), records);
    EXPECT_EQ(browser.rows().size(), 1u);
    EXPECT_EQ(library.saveArpeggiator(), "");
    EXPECT_EQ(events.lastText(), "ERR_SAVE_ARP_B");
    // The section still held "Kept" for the save above, which went over an old file; this one
    // needs a new file.
    std::strcpy(reinterpret_cast<char*>(synth->presetRecord().arpeggiator), "Fresh");
    EXPECT_EQ(library.saveArpeggiator(), "");
    EXPECT_LT(arpCatalog().find("Fresh", kCatalogFolder), 0);

    EXPECT_EQ(readAll(root + "Presets/Pads/Kept.fxp"), keptPreset);
    EXPECT_EQ(readAll(root + "Arp Presets/Kept.oap"), keptArp);
    // No temporary file left behind, no partial new file.
    for (const char* folder : {"Presets/Pads", "Arp Presets"}) {
        // The filler sits in the root, so each folder should hold just its "Kept" file; a leftover
        // would make the count 2.
        int files = 0;
        for (const auto& item : std::filesystem::directory_iterator(root + folder))
            files += item.is_regular_file();
        EXPECT_EQ(files, 1) << folder;
    }
}

} // namespace
} // namespace orvan
