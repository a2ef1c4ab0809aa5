// The oscilloscope's envelope and cursor and the spectrum's picture, drawn into a real
// draw context and read back as pixels.

#include "editor/analysers/Oscilloscope.h"
#include "editor/analysers/SpectrumView.h"
#include "gui/DrawContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace orvan {
namespace {

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};

// The red byte: views draw white on the context's black.
uint8_t alphaAt(DrawContext& context, int32_t x, int32_t y)
{
    return context.backView().at(x, y)[2];
}

struct Ring {
    std::vector<std::atomic<float>> samples;
    // Atomics can be neither copied nor moved, so the vector gets its final size here. From C++20
    // on they start at zero, which the silent ring depends on.
    explicit Ring(size_t n) : samples(n) {}
    void fill(float (*f)(int32_t))
    {
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].store(f(int32_t(i)));
    }
};

TEST(Oscilloscope, ScansColumnPairsOfTheWindow)
{
    Ring ring(65536);
    ring.fill([](int32_t k) { return -float(k + 1); }); // falling: a column's minimum is its last sample
    Oscilloscope scope(Rect{0, 0, 200, 100}, kWhite, kBlack);
    scope.setBuffer(ring.samples.data(), 65536, 409, 0);
    ASSERT_EQ(scope.scan(), 200);
    // The vertical zoom is left at its default of 0.35, which gives 0.8625. The scale runs from
    // 0.25 at zoom 0 to 2 at zoom 1.
    const float gain = 0.35f * 1.75f + 0.25f;
    for (int32_t i = 0; i < 100; ++i) {
        // 409 samples over 100 column pairs make 4.09 per pair. Pair 1 starts at sample 4 and
        // scans 4 to 7, so its minimum is -8 and its y is 50 * -8 * 0.8625 = -345.
        const int32_t start = int32_t(float(i) * 4.09f);
        EXPECT_FLOAT_EQ(scope.points()[2 * i], float(2 * i) + 0.5f);
        EXPECT_FLOAT_EQ(scope.points()[2 * i + 1], 50.0f * -float(start + 4) * gain) << i; // four scanned
        // Minima are stored from left to right and maxima from right to left after them, so the
        // points run around one closed outline.
        EXPECT_FLOAT_EQ(scope.points()[2 * (199 - i) + 1], 0.0f) << i; // the maximum starts at 0
    }
}

TEST(Oscilloscope, GainAndViewWidths)
{
    Ring ring(65536);
    ring.fill([](int32_t) { return 1.0f; });
    // Columns are taken in pairs: a width of 3 gives one pair and so two points, and a width of 1
    // gives none.
    const struct {
        int32_t width;
        float zoom;
        int32_t window;
        int32_t points;
        float top; // y of the maxima relative to the middle
    } rows[] = {
        {200, 0.0f, 4096, 200, 50.0f * 0.25f},
        {200, 1.0f, 4096, 200, 50.0f * 2.0f},
        {1400, 0.35f, 65536, 1400, 50.0f * (0.35f * 1.75f + 0.25f)}, // wider than 513 px
        {3, 0.0f, 409, 2, 50.0f * 0.25f},
        {1, 0.0f, 409, 0, 0.0f},
        {300, 0.0f, 100, 300, 0.0f}, // fewer samples than columns: nothing scanned
    };
    for (const auto& row : rows) {
        Oscilloscope scope(Rect{0, 0, row.width, 100}, kWhite, kBlack);
        scope.setVerticalZoom(row.zoom);
        scope.setBuffer(ring.samples.data(), 65536, row.window, 0);
        ASSERT_EQ(scope.scan(), row.points) << row.width;
        // The second half of the points holds the maxima. With every sample at 1, they show the
        // gain times half the height.
        for (int32_t i = row.points / 2; i < row.points; ++i)
            ASSERT_FLOAT_EQ(scope.points()[2 * i + 1], row.top) << row.width << " point " << i;
        DrawContext context(Rect{0, 0, std::max(row.width, 1), 100}, nullptr);
        // Drawing has no check of its own here; it has to get through the shapes with no points or
        // very many.
        scope.draw(context);
    }
}

TEST(Oscilloscope, DrawsTheCursorOnlyForLongWindows)
{
    Ring ring(65536); // silence: a flat shape on the middle line
    // The write position must lie inside the window: 9000 of 8192 and -1 give no cursor. A window
    // of 8191 is one sample too short for one.
    const struct {
        int32_t window, write;
        bool filled, cursor;
    } rows[] = {{8192, 4096, false, true}, {8191, 4095, false, false}, {8192, 4096, true, true},
        {65536, 32768, false, true}, {8192, 9000, false, false}, {8192, -1, false, false}};
    for (const auto& row : rows) {
        DrawContext context(Rect{0, 0, 200, 100}, nullptr);
        Oscilloscope scope(Rect{0, 0, 200, 100}, kWhite, kBlack);
        scope.setFilled(row.filled);
        scope.setBuffer(ring.samples.data(), 65536, row.window, row.write);
        scope.draw(context);
        // Half of the window maps to x = 100, the border between two columns. The line may be
        // spread over both, so their values are added.
        EXPECT_EQ(alphaAt(context, 99, 10) + alphaAt(context, 100, 10) > 200, row.cursor) << row.window << " " << row.write;
        EXPECT_EQ(alphaAt(context, 40, 10), 0) << row.window;
        if (!row.filled) { // the outline of silence is the middle line
            // The middle line lies at y = 50, between rows 49 and 50, so both are read here too.
            EXPECT_GT(alphaAt(context, 40, 50) + alphaAt(context, 40, 49), 0) << row.window;
        }
    }
}

TEST(SpectrumView, LayoutFromSizeZoomAndSampleRate)
{
    SpectrumView view(Rect{0, 0, 500, 209}, kWhite);
    auto l = view.layout();
    EXPECT_EQ(l.topBin, 743);
    EXPECT_EQ(l.endColumn, 488);
    EXPECT_FLOAT_EQ(l.pixelsPerDb, 200.0f / 40.0f);
    EXPECT_FLOAT_EQ(l.y0, 209.0f - 9.5f);
    // 16 kHz (the bin after the top entry) begins near width - 22.
    EXPECT_NEAR(SpectrumAnalysis::binToColumns(l.topBin, l.span).first, 478, 1);
    view.setVerticalZoom(0.0f);
    view.setSampleRate(48000.0);
    l = view.layout();
    EXPECT_FLOAT_EQ(l.pixelsPerDb, 200.0f / 100.0f);
    // 16000 * 2048 / 48000 is 682.67, cut to 682. The bin moves down with the higher rate, but the
    // span changes with it and 16 kHz keeps its column.
    EXPECT_EQ(l.topBin, 682);
    EXPECT_NEAR(SpectrumAnalysis::binToColumns(l.topBin, l.span).first, 478, 1);
}

TEST(SpectrumView, ASinePeaksAtItsLogColumn)
{
    const int32_t bin = 64;
    std::vector<float> sine(2048);
    // Exactly 64 periods fit into the 2048 samples, so the peak is centred on one bin.
    for (int32_t t = 0; t < 2048; ++t)
        sine[size_t(t)] = std::sin(2.0 * std::numbers::pi * bin * t / 2048.0);
    SpectrumView view(Rect{0, 0, 600, 209}, kWhite);
    view.setVerticalZoom(0.0f);
    view.setInput(sine.data(), 2048);
    DrawContext settling(Rect{0, 0, 600, 209}, nullptr);
    // The levels approach their target step by step, so the peak needs repeated draws to settle.
    // They go into a context of their own, because the grid builds up there.
    for (int i = 0; i < 30; ++i)
        view.draw(settling);
    DrawContext context(Rect{0, 0, 600, 209}, nullptr); // one picture: its faint grid stays below 200
    view.draw(context);
    const auto l = view.layout();
    // Looks for the column whose topmost bright pixel is highest. 209 is the view's height, below
    // every row, so the first bright pixel wins, and on a tie the leftmost column stays.
    int32_t peak = -1, peakTop = 209;
    for (int32_t x = int32_t(l.x0) + 1; x < int32_t(l.x0) + l.endColumn; ++x)
        for (int32_t y = 0; y < int32_t(l.y0) - 2; ++y)
            if (alphaAt(context, x, y) > 200) {
                if (y < peakTop) {
                    peakTop = y;
                    peak = x;
                }
                break;
            }
    // log10(64) / log10(1024) is 0.6, so the peak belongs at six tenths of the span.
    const int32_t expect = int32_t(l.x0) + int32_t(l.span * std::log10(double(bin)) / std::log10(1024.0));
    EXPECT_NEAR(peak, expect, 2);

    // Cleared: the area lies on the baseline.
    view.setInput(nullptr, 2048);
    DrawContext cleared(Rect{0, 0, 600, 209}, nullptr);
    // One draw is enough: the levels drop at once when the input is cleared, without the gradual
    // approach used above.
    view.draw(cleared);
    for (int32_t x = int32_t(l.x0) + 1; x < int32_t(l.x0) + l.endColumn; ++x)
        for (int32_t y = 0; y < int32_t(l.y0) - 2; ++y)
            ASSERT_LE(alphaAt(cleared, x, y), 200) << x << "," << y;
}

TEST(SpectrumView, SmallAndOddViewsDrawSafely)
{
    // Among these are an empty view, ones smaller than the margins for the labels and one that
    // doesn't start at the origin.
    const Rect sizes[] = {{0, 0, 20, 20}, {0, 0, 0, 0}, {0, 0, 23, 9}, {0, 0, 200, 5}, {0, 0, 4000, 300}, {10, 10, 210, 110}};
    std::vector<float> noise(2048);
    // Scattered but repeatable values from -1 to 0.995, so a failure can be reproduced.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = float((i * 7919) % 200) / 100.0f - 1.0f;
    for (const Rect& size : sizes)
        for (bool filled : {true, false}) {
            SpectrumView view(size, kWhite);
            view.setFilled(filled);
            view.setInput(noise.data(), 2048);
            // At least one pixel each way, so even the empty view has a context to draw into.
            DrawContext context(Rect{0, 0, std::max(size.right, 1), std::max(size.bottom, 1)}, nullptr);
            view.draw(context);
        }
}

} // namespace
} // namespace orvan
