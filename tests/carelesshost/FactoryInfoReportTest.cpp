// A factory library whose own info file is missing, damaged or too new silences its sets; the
// plug-in says so, and orvan-host prints what it says.

#include "tests/carelesshost/CarelessHostSupport.h"
#include "tests/samplehost/SampleHostSupport.h"
#include "tests/testhost/TestSupport.h"

#include <filesystem>
#include <fstream>

namespace orvan::carelesshost {
namespace {

namespace fs = std::filesystem;

TEST(FactoryInfoReport, AnUnusableFactoryInfoIsReported)
{
    struct Case {
        const char* what;
        const char* info; // null: no info file
        bool reported;
    };
    const Case cases[] = {
        {"intact", "1 2.2.0 ROM Orvan ROM Factory_sample_sets", false},
        {"missing", nullptr, true},
        {"damaged", "\x01\x02", true},
        {"too new", "1 9.9.0 ROM Orvan ROM Factory_sample_sets", true},
    };
    const std::string marker = "plug-in reports: The factory sample library is unavailable";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder root;
        const std::string content = root / "content/";
        fs::create_directories(content);
        fs::copy(std::string(ORVAN_BINARY_DIR) + "/factory-content", content, fs::copy_options::recursive);
        fs::remove(content + "Samples/ROM/!Info.oed");
        if (c.info)
            root.write("content/Samples/ROM/!Info.oed", c.info);
        auto record = samplehost::sampleRecord("ROM/Pluck");
        ChunkDirectories directories;
        directories.build(*record);
        PresetChunk chunk;
        void* data = nullptr;
        const int32_t size = chunk.write(*record, directories, false, &data);
        root.write("pluck.chunk", std::string(static_cast<const char*>(data), size_t(size)));

        // In the host's own process: the sound is gone exactly when it is reported.
        samplehost::ScratchSettings settings({{"ContentPath", content}});
        {
            auto p = sineHost();
            ASSERT_TRUE(p);
            loadRecord(*p, *record);
            EXPECT_EQ(p->errorText().empty(), !c.reported);
            p->noteOn(0, 64, 100);
            EXPECT_EQ(peak(p->renderSeconds(0.2)[0]) > 0.05, !c.reported);
        }
        // Through the command.
        const auto r = testhost::test::run(testhost::test::quote(ORVAN_HOST) + " render " + testhost::test::quote(std::string(ORVAN_BINARY_DIR) + "/Orvan.so") +
                                 " --chunk " + testhost::test::quote(root / "pluck.chunk") + " --bank --note E4 --seconds 0.2");
        EXPECT_EQ(r.output.find(marker) != std::string::npos, c.reported) << r.output;
    }
}

} // namespace
} // namespace orvan::carelesshost
