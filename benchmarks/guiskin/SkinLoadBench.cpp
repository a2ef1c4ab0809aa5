// The test skin loaded from a scrambled archive in memory (as the built-in skin is), then
// placed into a headless frame and painted once in full.
#include "gui/Frame.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinLayouts.h"
#include "platform/Scrambler.h"
#include "platform/window/HeadlessWindowPort.h"
#include "tools/testskin/TestSkin.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace orvan;

// Packs the test skin into one scrambled archive in memory and times its use. Both benchmarks
// share that archive through archive() and give each iteration a new Skin. The first stops after
// the load; the second also builds a frame the size of layout 0, switches to that layout and
// paints it. PlainControls answers every control name with a bare Control, so no special control
// types take part.
class PlainControls : public SkinControlSource {
public:
    Control* createControl(const char*) override { return new Control(Rect{}, nullptr, nullptr); }
};

// The test skin as a deflated ZIP written by Python's zipfile, scrambled with the skin key.
const std::string& archive()
{
    // Built once, on the first call. Both benchmarks call archive() before their loops, so running
    // Python and zipping stay out of the timing.
    static const std::string bytes = [] {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / ("orvan-skinbench-" + std::to_string(::getpid()));
        testskin::write((folder / "skin").string());
        const std::string zip = (folder / "skin.zip").string();
        // The cd makes the entry names plain file names without a folder, and sorting fixes their
        // order in the archive.
        const std::string command = "cd '" + (folder / "skin").string() +
                                    "' && python3 -c \"import sys,zipfile,os\nz=zipfile.ZipFile(sys.argv[1],'w',"
                                    "zipfile.ZIP_DEFLATED)\nfor n in sorted(os.listdir('.')): z.write(n)\nz.close()\" '" +
                                    zip + "'";
        std::string data;
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(zip, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            data = s.str();
        }
        fs::remove_all(folder);
        Scrambler scrambler;
        scrambler.setKey(ScrambleKey::skin);
        scrambler.apply(data.data(), data.size(), 0);
        return data;
    }();
    return bytes;
}

void skinLoadFromArchive(benchmark::State& state)
{
    const std::string& bytes = archive();
    PlainControls controls;
    for (auto _ : state) {
        Skin skin;
        skin.setBuiltInArchive(bytes.data(), bytes.size());
        if (!skin.load(true, "/nonexistent/skin", "osk", &controls))
            state.SkipWithError("the archive did not load");
        benchmark::DoNotOptimize(skin.tables().layouts.size());
    }
}
BENCHMARK(skinLoadFromArchive)->Unit(benchmark::kMillisecond);

void skinLoadToFirstFullPaint(benchmark::State& state)
{
    const std::string& bytes = archive();
    PlainControls controls;
    for (auto _ : state) {
        // Declared before the frame and the layouts, so it is destroyed last and outlives both of
        // them.
        Skin skin;
        skin.setBuiltInArchive(bytes.data(), bytes.size());
        skin.load(true, "/nonexistent/skin", "osk", &controls);
        const Layout& first = *skin.tables().layouts[0];
        Frame frame(Rect{0, 0, first.width, first.height},
                    std::make_unique<HeadlessWindowPort>(first.width, first.height), nullptr, 1.0f);
        skin.registerFonts(*frame.drawContext());
        SkinLayouts layouts(skin);
        layouts.setFrame(&frame, 1.0f);
        layouts.switchLayout(0);
        frame.redrawDirty(nullptr);
        // Unhooks the layouts from the frame while both still exist.
        layouts.setFrame(nullptr, 1.0f);
    }
}
BENCHMARK(skinLoadToFirstFullPaint)->Unit(benchmark::kMillisecond);

} // namespace
