#pragma once

#include "editor/analysers/SpectrumAnalysis.h"
#include "gui/Color.h"
#include "gui/Control.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvan {

// The output spectrum over a logarithmic frequency axis (31 Hz to 16 kHz) and a decibel
// scale, as a filled area or a line. Each draw transforms the last window it was given.
class SpectrumView : public Control {
public:
    static constexpr float kLabelSize = 9.0f;

    SpectrumView(const Rect& size, Color fill);

    // samples: a window of count samples, or null to clear the picture.
    void setInput(const float* samples, int32_t count);
    void setSampleRate(double rate) { sampleRate_ = rate; }
    // 1.0 shows 40 dB, 0.0 shows 100 dB.
    void setVerticalZoom(float zoom) { verticalZoom_ = zoom; }
    // The skin's horizontal zoom, kept for the product; the display shows the whole axis.
    void setHorizontalZoom(float zoom) { horizontalZoom_ = zoom; }
    void setFilled(bool filled) { filled_ = filled; }
    float verticalZoom() const { return verticalZoom_; }
    float horizontalZoom() const { return horizontalZoom_; }
    bool filled() const { return filled_; }
    double sampleRate() const { return sampleRate_; }
    void setLabelFont(int slot) { labelFont_ = slot; }

    void setViewSize(const Rect& size) override;
    void draw(DrawContext& context) override;

    // The drawing's geometry for the current size, zoom and sample rate.
    struct Layout {
        float pixelsPerDb, x0, y0;
        int32_t topBin, endColumn, span; // span 0: too small to draw
    };
    Layout layout() const;
    const SpectrumAnalysis& analysis() const { return *analysis_; }

private:
    void drawGrid(DrawContext& context, const Layout& layout);
    void drawLevels(DrawContext& context, const Layout& layout);
    void addPoint(float x, float y);

    Color fill_;
    double sampleRate_ = 44100.0;
    float verticalZoom_ = 1.0f;
    float horizontalZoom_ = 1.0f;
    bool filled_ = true;
    int labelFont_ = 0;
    std::unique_ptr<SpectrumAnalysis> analysis_;
    std::vector<float> points_;
    int32_t pointCount_ = 0;
};

} // namespace orvan
