/*
 * Turns one character at a time into LCD scanlines through FreeType, an AGG path, an outline
 * pipeline and a rasterizer. loadFont picks the current face and the setters change the variant;
 * their changes reach updateSignature, whose text and stamp let a glyph cache notice a new
 * variant. prepareGlyph then decomposes the glyph's outline into path_ and renders it into
 * storage_, and writeGlyph copies that result out, so it has to be called before the next
 * prepareGlyph.
 */
#include "gui/FontEngine.h"

#include <agg_renderer_scanline.h>

#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>

namespace orvan {
namespace {

// Faux bold below this many pixels is no bold at all.
constexpr double kMinimumWeight = 1.0 / 16.0;

struct OutlineSink {
    agg::path_storage* path;
    const agg::trans_affine* matrix;
    double ySign;

    // FreeType gives 26.6 fixed point: v->y = 96 means 1.5, or -1.5 when ySign is -1. The flip
    // comes before the matrix.
    void point(const FT_Vector* v, double& x, double& y) const
    {
        x = v->x / 64.0;
        y = ySign * v->y / 64.0;
        matrix->transform(&x, &y);
    }
};

// FreeType contours close implicitly and no callback marks their end, so each new contour first
// closes the one before; decomposeOutline closes the last. A nonzero return would abort the walk.
int moveTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    double x, y;
    sink->point(to, x, y);
    sink->path->close_polygon();
    sink->path->move_to(x, y);
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    double x, y;
    sink->point(to, x, y);
    sink->path->line_to(x, y);
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    double cx, cy, x, y;
    sink->point(control, cx, cy);
    sink->point(to, x, y);
    sink->path->curve3(cx, cy, x, y);
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    double x1, y1, x2, y2, x, y;
    sink->point(c1, x1, y1);
    sink->point(c2, x2, y2);
    sink->point(to, x, y);
    sink->path->curve4(x1, y1, x2, y2, x, y);
    return 0;
}

// Bitmaps are refused in every mode because prepareGlyph accepts outlines only.
FT_Int32 loadFlags(int hinting)
{
    switch (hinting) {
    case FontEngine::kHintingAuto:
        return FT_LOAD_FORCE_AUTOHINT | FT_LOAD_NO_BITMAP;
    case FontEngine::kHintingNative:
        return FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;
    default:
        return FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    }
}

} // namespace

// A limit of zero or less becomes one face: loadFont evicts faces_.front() when the list is full,
// which needs a list that cannot be full while empty.
FontEngine::FontEngine(int maxFaces)
    : maxFaces_(maxFaces > 0 ? size_t(maxFaces) : 1), pipeline_(path_), storage_(0.44, 0.22, 0.11)
{
    faces_.reserve(maxFaces_);
    lastError_ = FT_Init_FreeType(&library_);
    initialised_ = lastError_ == 0;
}

FontEngine::~FontEngine()
{
    // Faces go before the library, since FT_Done_FreeType destroys those still open and their
    // handles would then be released twice.
    for (LoadedFace& f : faces_)
        FT_Done_Face(f.face);
    if (initialised_)
        FT_Done_FreeType(library_);
}

bool FontEngine::loadFont(const char* name, int faceIndex, int renderingType, const uint8_t* data, size_t size)
{
    if (!initialised_ || !name)
        return false;
    for (const LoadedFace& f : faces_) {
        if (f.name == name) {
            current_ = f.face;
            currentName_ = f.name;
            rendering_ = renderingType;
            updateSignature();
            return true;
        }
    }
    // Evicts the face loaded first, not the least recently used. sizedFace_ is cleared with it
    // because a new face may get the same address, and updateCharSize would take it as already
    // sized.
    if (faces_.size() >= maxFaces_) {
        if (sizedFace_ == faces_.front().face)
            sizedFace_ = nullptr;
        if (current_ == faces_.front().face)
            current_ = nullptr;
        FT_Done_Face(faces_.front().face);
        faces_.erase(faces_.begin());
    }
    FT_Face face = nullptr;
    if (data && size)
        lastError_ = FT_New_Memory_Face(library_, data, FT_Long(size), faceIndex, &face);
    else
        lastError_ = FT_New_Face(library_, name, faceIndex, &face);
    if (lastError_ != 0) {
        current_ = nullptr;
        currentName_.clear();
        return false;
    }
    faces_.push_back(LoadedFace{face, name});
    current_ = face;
    currentName_ = name;
    faceIndex_ = faceIndex;
    rendering_ = renderingType;
    sizedFace_ = nullptr;
    updateCharSize();
    return true;
}

void FontEngine::setHeight(double pixels)
{
    height26_ = unsigned(pixels * 64.0);
    if (current_)
        updateCharSize();
}

void FontEngine::setWidth(double pixels)
{
    width26_ = unsigned(pixels * 64.0);
    if (current_)
        updateCharSize();
}

void FontEngine::setHinting(int mode)
{
    if (mode == hinting_)
        return;
    hinting_ = mode;
    if (current_)
        updateSignature();
}

void FontEngine::setFlipY(bool flip)
{
    if (flip == flip_)
        return;
    flip_ = flip;
    if (current_)
        updateSignature();
}

void FontEngine::setWeight(double pixels)
{
    if (pixels == weight_)
        return;
    weight_ = pixels;
    if (current_)
        updateSignature();
}

void FontEngine::setInterval(double pixels)
{
    if (pixels == interval_)
        return;
    interval_ = pixels;
    if (current_)
        updateSignature();
}

void FontEngine::setWidthScale(double scale)
{
    if (scale == widthScale_)
        return;
    widthScale_ = scale;
    if (current_)
        updateSignature();
}

void FontEngine::updateCharSize()
{
    // Whole pixels only; a size FreeType already has is not set again.
    if (current_ != sizedFace_ || height26_ != sizedHeight26_ || width26_ != sizedWidth26_) {
        // The shift drops the fraction: 12.7 pixels are stored as 812, and 812 >> 6 gives 12.
        lastError_ = FT_Set_Pixel_Sizes(current_, width26_ >> 6, height26_ >> 6);
        sizedFace_ = current_;
        sizedHeight26_ = height26_;
        sizedWidth26_ = width26_;
    }
    updateSignature();
}

// A setting that alters glyphs has to be part of this text, or a cache keyed by it would return
// glyphs of the old look. Matrix entries are written as 16.16 integers, 1.0 as 00010000.
void FontEngine::updateSignature()
{
    if (!current_ || currentName_.empty())
        return;
    double m[6];
    matrix_.store_to(m);
    char text[512];
    std::snprintf(text, sizeof text, ",%u,%d,%d,%d:%dx%d,%d,%d,%08X%08X%08X%08X%08X%08X,%f,%f,%f",
        unsigned(current_->charmap ? current_->charmap->encoding : 0), faceIndex_, rendering_, 0,
        int(height26_), int(width26_), hinting_, int(flip_), unsigned(int(m[0] * 65536.0)),
        unsigned(int(m[1] * 65536.0)), unsigned(int(m[2] * 65536.0)), unsigned(int(m[3] * 65536.0)),
        unsigned(int(m[4] * 65536.0)), unsigned(int(m[5] * 65536.0)), weight_, interval_, widthScale_);
    std::string signature = currentName_ + text;
    if (signature != signature_) {
        signature_ = std::move(signature);
        ++changeStamp_;
    }
}

// Takes height() as the full line distance: ascender 1800 and line height 2400 in font units give
// 12 at 16 pixels.
double FontEngine::ascender() const
{
    if (!current_ || current_->height == 0)
        return 0.0;
    return current_->ascender * height() / current_->height;
}

void FontEngine::decomposeOutline(const FT_Outline& outline)
{
    static const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    OutlineSink sink{&path_, &matrix_, flip_ ? -1.0 : 1.0};
    path_.remove_all();
    lastError_ = FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &sink);
    path_.close_polygon();
}

// After false, the size, bounds and advances may still be those of an earlier glyph, so they are
// meaningful only after true.
bool FontEngine::prepareGlyph(uint32_t code)
{
    if (!current_ || rendering_ != kRenderingLcd)
        return false;
    glyphIndex_ = FT_Get_Char_Index(current_, code);
    if (glyphIndex_ == 0)
        return false; // no glyph for this character: nothing drawn, no advance
    lastError_ = FT_Load_Glyph(current_, glyphIndex_, loadFlags(hinting_));
    if (lastError_ != 0 || current_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    const FT_Outline& outline = current_->glyph->outline;
    decomposeOutline(outline);
    if (lastError_ != 0)
        return false;

    // The sign follows the contour direction, which the fill flag states and a y flip reverses. A
    // weight of 0.5 gives -1.5 with neither set, 1.5 with one of them, and -1.5 again with both.
    double contour = 0.0;
    if (std::fabs(weight_) > kMinimumWeight) {
        const bool reverseFill = (outline.flags & FT_OUTLINE_REVERSE_FILL) != 0;
        contour = reverseFill == flip_ ? -weight_ * 3.0 : weight_ * 3.0;
    }
    pipeline_.configure(1.0 / (widthScale_ * kOversampling), contour);
    rasterizer_.reset();
    pipeline_.addTo(rasterizer_);
    storage_.prepare(); // an empty outline (a space) renders no scanline at all
    agg::render_scanlines(rasterizer_, scanline_, storage_);

    // Storage maxima are inclusive, the rectangle's are not: columns 2 to 7 become 2 to 8. With
    // nothing rendered the minimum exceeds the maximum.
    if (storage_.minX() <= storage_.maxX())
        bounds_ = agg::rect_i(storage_.minX(), storage_.minY(), storage_.maxX() + 1, storage_.maxY() + 1);
    else
        bounds_ = agg::rect_i(0, 0, 0, 0);
    dataSize_ = storage_.byteSize();
    // linearHoriAdvance is the unhinted advance in 16.16 pixels; the interval is scaled by 15 to
    // match the widened face, so 0.5 adds 7.5.
    advanceX_ = interval_ * kSubpixelScale + current_->glyph->linearHoriAdvance / 65536.0;
    advanceY_ = current_->glyph->advance.y / 64.0;
    matrix_.transform_2x2(&advanceX_, &advanceY_);
    return true;
}

void FontEngine::writeGlyph(agg::int8u* destination)
{
    storage_.serialize(destination);
}

// Takes glyph indexes, not character codes, and index 0 is the missing glyph. The offset is added
// to *x and *y, which false leaves untouched.
bool FontEngine::addKerning(unsigned first, unsigned second, double* x, double* y) const
{
    if (!current_ || !first || !second || !FT_HAS_KERNING(current_))
        return false;
    FT_Vector delta;
    FT_Get_Kerning(current_, first, second, FT_KERNING_DEFAULT, &delta);
    double dx = delta.x / 64.0;
    double dy = delta.y / 64.0;
    matrix_.transform_2x2(&dx, &dy);
    *x += dx;
    *y += dy;
    return true;
}

} // namespace orvan
