// Content folders whose paths pass the old 260-byte limit: a copy of the plug-in beside its own
// skins folder, pointed at a deep content folder through a scratch settings file.

#include "tests/carelesshost/CarelessHostSupport.h"
#include "tests/samplehost/SampleHostSupport.h"

#include <filesystem>
#include <unistd.h>

namespace orvan::carelesshost {
namespace {

namespace fs = std::filesystem;

// Runs in another working folder while it lives.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) : saved_(fs::current_path()) { fs::current_path(path); }
    ~WorkingFolder() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

// The three lengths the library used to fail at: preset folders (249), the skins beside the
// plug-in (255) and the sample sets (from about 240), and one far past the old limit. Each
// content folder holds the factory library; the sample sets play, the skin packages beside the
// plug-in move into the content's skins folder, and the host's working folder stays as it was.
TEST(LongContentPath, DeepContentFoldersWorkWhole)
{
    for (size_t length : {size_t(240), size_t(249), size_t(255), size_t(258)}) {
        SCOPED_TRACE(length);
        const TempFolder root;
        std::string content = root.path() + "c";
        for (int level = 0; content.size() + 1 < length; ++level)
            content += (level % 2 ? "/" : "/deep-") + std::string(std::min<size_t>(40, length - content.size() - 2), 'x');
        content.resize(length - 1);
        content += "/";
        ASSERT_EQ(content.size(), length);
        fs::create_directories(content);
        fs::copy(std::string(ORVAN_BINARY_DIR) + "/factory-content", content, fs::copy_options::recursive);

        // A copy of the plug-in library of its own, with a skin package beside it.
        root.write("plugin/Skins/Beside.osk", "not really a skin");
        fs::copy_file(std::string(ORVAN_BINARY_DIR) + "/Orvan.so", root / "plugin/Orvan.so");
        root.mkdir("work");

        samplehost::ScratchSettings settings({{"ContentPath", content}});
        {
            WorkingFolder work(root / "work");
            std::string error;
            auto p = Plugin::load(root / "plugin/Orvan.so", {}, &error);
            ASSERT_TRUE(p) << error;
            p->setSampleRate(kRate);
            p->setBlockSize(kBlock);
            auto r = samplehost::sampleRecord("ROM/Pluck");
            loadRecord(*p, *r);
            p->resume();
            p->noteOn(0, 64, 100);
            EXPECT_GT(peak(p->renderSeconds(0.3)[0]), 0.05) << "the sample set is missing";
        }
        EXPECT_TRUE(fs::exists(content + "Skins/Beside.osk"));
        EXPECT_FALSE(fs::exists(root / "plugin/Skins"));
        EXPECT_TRUE(fs::is_empty(root / "work")) << "the working folder was used as a content folder";
    }
}

} // namespace
} // namespace orvan::carelesshost
