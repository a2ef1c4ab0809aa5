#pragma once

#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_trans_affine.h>

namespace orvan {

// Brings a glyph outline (decomposed at the face's widened size) to three sub-pixels a
// pixel and optionally thickens it: faux bold runs the contour on an outline stretched
// 100 times in y, so only the horizontal strokes' widths change noticeably.
class GlyphOutlinePipeline {
public:
    explicit GlyphOutlinePipeline(agg::path_storage& path)
        : curves_(path), scaled_(curves_, scale_), contour_(scaled_), squashed_(contour_, squash_)
    {
        contour_.miter_limit(4.0);
        squash_ = agg::trans_affine_scaling(1.0, 0.01);
    }

    // xScale: horizontal factor; contourWidth: 0 for none, else the contour's width in
    // sub-pixels (its sign picks the side that grows).
    void configure(double xScale, double contourWidth)
    {
        bold_ = contourWidth != 0.0;
        scale_ = agg::trans_affine_scaling(xScale, bold_ ? 100.0 : 1.0);
        contour_.width(contourWidth);
    }

    template <class Rasterizer>
    void addTo(Rasterizer& rasterizer)
    {
        if (bold_)
            rasterizer.add_path(squashed_);
        else
            rasterizer.add_path(scaled_);
    }

private:
    using Curves = agg::conv_curve<agg::path_storage>;
    using Scaled = agg::conv_transform<Curves>;
    using Contour = agg::conv_contour<Scaled>;
    using Squashed = agg::conv_transform<Contour>;

    agg::trans_affine scale_;
    agg::trans_affine squash_;
    Curves curves_;
    Scaled scaled_;
    Contour contour_;
    Squashed squashed_;
    bool bold_ = false;
};

} // namespace orvan
