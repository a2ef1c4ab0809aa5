/*
 * Draws the spectrum as a curve or filled area over a labelled grid. setInput hands samples to the
 * analysis and marks the view dirty; draw then advances the analysis, derives one Layout from
 * size, zoom and sample rate, and passes it to both the grid and the levels so that they line up.
 * The point buffer is sized by setViewSize and refilled by each drawLevels call in filled mode.
 */
#include "editor/analysers/SpectrumView.h"

#include "gui/DrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvan {

namespace {
constexpr const char* kFrequencyLabels[] = {"16k", "8k", "4k", "2k", "1k", "500", "250", "125", "62", "31"};
constexpr int kFrequencyLabelCount = 10;
constexpr double kLowestLabelShift = -0.8333333333333334; // the "31" label stands 5/6 of its bin to the left
constexpr float kGridLineWidth = 0.3f;
} // namespace

SpectrumView::SpectrumView(const Rect& size, Color fill)
    : Control(size, nullptr, nullptr), fill_(fill), analysis_(std::make_unique<SpectrumAnalysis>())
{
    // The base constructor cannot reach this class's override, so the point buffer gets its size
    // here.
    setViewSize(size);
}

void SpectrumView::setViewSize(const Rect& size)
{
    Control::setViewSize(size);
    // Phase one adds a point per entry wide enough, phase two one per column: both below the width.
    points_.assign(size_t(std::max(size.width(), 0) + 8) * 2, 0.0f);
}

void SpectrumView::setInput(const float* samples, int32_t count)
{
    analysis_->setInput(samples, count);
    setDirty(true);
}

SpectrumView::Layout SpectrumView::layout() const
{
    const float width = float(size_.width()), height = float(size_.height());
    Layout l{};
    // With a height of 109, 100 pixels remain above the labels: 2.5 per dB at zoom 1.0 and 1 per
    // dB at zoom 0.0.
    l.pixelsPerDb = (height - kLabelSize) / ((1.0f - verticalZoom_) * 60.0f + 40.0f);
    l.x0 = float(size_.left) + 12.5f;
    l.y0 = float(size_.bottom) - (kLabelSize + 0.5f);
    l.topBin = SpectrumAnalysis::topBin(sampleRate_);
    l.endColumn = size_.width() - 12;
    // A trial mapping over endColumn columns shows where the top bin lands; the span is then
    // stretched to put it about 22 pixels short of the width. At width 322 and top bin 743, the
    // trial gives column 295 of 310, the span becomes 315, and the top bin lands on column 300.
    const int32_t topColumn = SpectrumAnalysis::binToColumns(l.topBin, l.endColumn).first;
    // On failure span stays 0 from the initialiser, which tells draw to stop. This also rules out
    // a division by zero and a scale that is negative or infinite.
    if (topColumn > 0 && size_.width() > 22 && l.pixelsPerDb > 0.0f && std::isfinite(l.pixelsPerDb))
        l.span = int32_t(float(l.endColumn) / float(topColumn) * (width - 22.0f));
    return l;
}

void SpectrumView::addPoint(float x, float y)
{
    // A point that no longer fits is dropped, so pointCount_ never runs past the buffer.
    if (size_t(pointCount_ + 1) * 2 > points_.size())
        return;
    points_[size_t(pointCount_) * 2] = x;
    points_[size_t(pointCount_) * 2 + 1] = y;
    ++pointCount_;
}

void SpectrumView::drawGrid(DrawContext& context, const Layout& l)
{
    const float bottom = float(size_.bottom);
    int label = 0;
    // Each label halves the bin, one octave down: from 743 through 371 and 185 to 1 at the tenth
    // label. A smaller top bin reaches zero sooner and leaves out the lowest labels.
    for (int32_t w = 1; l.topBin / w != 0 && label < kFrequencyLabelCount; w *= 2, ++label) {
        const auto columns = SpectrumAnalysis::binToColumns(l.topBin / w, l.span);
        int32_t col = columns.first;
        if (label == kFrequencyLabelCount - 1)
            col += int32_t((columns.last - col) * kLowestLabelShift);
        context.drawLine(l.x0 + float(col) - 1.0f, float(size_.top), l.x0 + float(col) - 1.0f, bottom - kLabelSize);
        const int32_t x = int32_t(l.x0) + col;
        context.drawText(kFrequencyLabels[label],
            Rect{x - 7, size_.bottom - int32_t(kLabelSize) + 2, x + 7, size_.bottom}, DrawContext::kAlignCenter, false);
    }
    // The exit depends on pixelsPerDb being positive, which layout guarantees whenever span is
    // above 0; otherwise y would never pass the top.
    for (int32_t off = -80;; off += 20) {
        const float y = bottom - (float(off + 80) * l.pixelsPerDb + kLabelSize);
        if (y < float(size_.top))
            break;
        context.drawLine(float(size_.left) + 12.5f, y, float(size_.right) - 0.5f, y);
        char text[8];
        std::snprintf(text, sizeof text, off > 0 ? "+%d" : "%d", off);
        context.drawText(text, Rect{size_.left, int32_t(y - kLabelSize / 2), size_.left + 12, int32_t(y + kLabelSize / 2)},
            DrawContext::kAlignRight, false);
    }
}

void SpectrumView::drawLevels(DrawContext& context, const Layout& l)
{
    const SpectrumAnalysis& a = *analysis_;
    auto yOf = [&](float level) { return l.y0 - l.pixelsPerDb * level; };
    pointCount_ = 0;

    int32_t entry = 0;
    // Low entries are wider than a column, so this phase places one point or line per entry. It
    // stops at the first entry that is narrower than a column, and the loop over columns takes
    // over there.
    for (; entry < l.topBin; ++entry) {
        const auto c = SpectrumAnalysis::binToColumns(entry, l.span);
        if (c.first == c.last)
            break;
        if (filled_)
            addPoint(l.x0 + float(c.first), yOf(a.level(entry)));
        else
            context.drawLine(l.x0 + float(c.first), yOf(a.level(entry)), l.x0 + float(c.last), yOf(a.level(entry + 1)));
    }
    // If no entry was too narrow, entry has reached topBin, and the column loop starts at the last
    // entry handled.
    const int32_t from = SpectrumAnalysis::binToColumns(entry == l.topBin ? entry - 1 : entry, l.span).first;
    float previous = a.level(entry);
    int32_t column = from;
    for (; column < l.endColumn; ++column) {
        const int32_t bin = SpectrumAnalysis::columnToBin(column, l.span);
        const float value = bin < 0 ? 0.0f : a.level(bin);
        if (filled_)
            addPoint(l.x0 + float(column), yOf(value));
        else
            context.drawLine(l.x0 + float(column), yOf(previous), l.x0 + float(column + 1), yOf(value));
        previous = value;
    }
    if (filled_) {
        // Two corners on the level 0 line close the outline, so the fill covers the area below the
        // curve.
        addPoint(l.x0 + float(column), l.y0);
        addPoint(l.x0, l.y0);
        context.fillPolygon(points_.data(), pointCount_, 0.0f, 0.0f);
    }
}

void SpectrumView::draw(DrawContext& context)
{
    setDirty(false);
    // Runs before the size check, so the smoothing advances once per draw even when nothing can be
    // shown.
    analysis_->update();
    const Layout l = layout();
    if (l.span <= 0)
        return;
    // Red goes into the lowest byte and alpha into the highest: r, g, b, a of 0x11, 0x22, 0x33,
    // 0x44 give 0x44332211. The casts come before the shifts so that alpha cannot overflow a
    // signed int.
    const uint32_t packed = uint32_t(fill_.r) | uint32_t(fill_.g) << 8 | uint32_t(fill_.b) << 16 | uint32_t(fill_.a) << 24;
    context.setDrawColor(fill_);
    context.setFontColor(packed);
    context.setLineWidth(kGridLineWidth);
    context.setFont(labelFont_, kLabelSize, 0.0f, 0.0f, 1.0f);
    drawGrid(context, l);
    context.setLineWidth(1.0f);
    drawLevels(context, l);
}

} // namespace orvan
