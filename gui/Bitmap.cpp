/*
 * Turns a PNG into premultiplied pixels and finds sprite frames in them. The constructor passes
 * the bytes, from memory or from a file, to decode, which takes over the reader's pixels, runs
 * premultiply and then sets view_. If decoding fails, pixels_ and view_ stay empty, while the
 * width and height are still taken from the reader.
 */
#include "gui/Bitmap.h"

#include "gui/PngReader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace orvan {
namespace {

// Base name without folder and extension, cut to the field's length.
void copyBaseName(const char* path, char* out, size_t capacity)
{
    out[0] = '\0';
    if (!path)
        return;
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            start = p + 1;
    // Searching from the base name on keeps a dot in a folder name from counting. Only the last
    // dot cuts: "skins/knob.v2.png" gives "knob.v2".
    const char* dot = std::strrchr(start, '.');
    size_t length = dot ? size_t(dot - start) : std::strlen(start);
    if (length > capacity - 1)
        length = capacity - 1;
    std::memcpy(out, start, length);
    out[length] = '\0';
}

// The whole file in a buffer, or null.
std::unique_ptr<uint8_t[]> readWholeFile(const char* path, size_t& size)
{
    size = 0;
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return nullptr;
    std::unique_ptr<uint8_t[]> buffer;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        if (length > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            buffer.reset(new (std::nothrow) uint8_t[size_t(length)]);
            // A short read drops the buffer, so a returned buffer is always complete and its size
            // is above zero.
            if (buffer && std::fread(buffer.get(), 1, size_t(length), file) == size_t(length))
                size = size_t(length);
            else
                buffer.reset();
        }
    }
    std::fclose(file);
    return buffer;
}

} // namespace

Bitmap::Bitmap(const char* name, const uint8_t* data, size_t size, const Color* tint)
{
    copyBaseName(name, name_, sizeof name_);
    if (data) {
        decode(data, size, tint);
        return;
    }
    size_t fileSize = 0;
    const std::unique_ptr<uint8_t[]> file = readWholeFile(name, fileSize);
    if (file)
        decode(file.get(), fileSize, tint);
}

Bitmap::~Bitmap() = default;

void Bitmap::decode(const uint8_t* data, size_t size, const Color* tint)
{
    PngImage image;
    const bool ok = readPng(data, size, image);
    width_ = image.width;
    height_ = image.height;
    if (!ok)
        return;
    pixels_ = std::move(image.pixels);
    premultiply(tint);
    // The view points into pixels_, which premultiply changes in place, so a later tint shows
    // through the same view.
    view_ = PixelView{pixels_.get(), width_, height_, width_ * 4};
}

void Bitmap::premultiply(const Color* tint)
{
    const size_t count = size_t(width_) * size_t(height_);
    uint8_t* p = pixels_.get();
    // A tint with alpha 0 counts as no tint.
    if (!tint || tint->a == 0) {
        for (size_t i = 0; i < count; ++i, p += 4) {
            const unsigned a = p[3];
            if (a == 255)
                continue;
            hasTransparency_ = true;
            if (a == 0) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            // Colour 200 at alpha 128 becomes 200 * 128 / 255 = 100.
            p[0] = uint8_t(p[0] * a / 255);
            p[1] = uint8_t(p[1] * a / 255);
            p[2] = uint8_t(p[2] * a / 255);
        }
        return;
    }
    // A second tint would take the already coloured red byte for the mask.
    if (tinted_)
        return;
    tinted_ = true;
    for (size_t i = 0; i < count; ++i, p += 4) {
        // The picture's own alpha is ignored. With tint alpha 255, a red byte of 128 gives alpha
        // 128, and a tint red of 200 is then stored as 100.
        const unsigned a = unsigned(tint->a) * p[2] / 255; // mask from the red byte
        if (a != 255)
            hasTransparency_ = true;
        if (a == 0) {
            p[0] = p[1] = p[2] = p[3] = 0;
            continue;
        }
        p[0] = uint8_t(tint->b * a / 255);
        p[1] = uint8_t(tint->g * a / 255);
        p[2] = uint8_t(tint->r * a / 255);
        p[3] = uint8_t(a);
    }
}

Point Bitmap::frameOrigin(int32_t n) const
{
    // Frames run left to right, then down: with 4 columns, frame 5 is column 1 of row 1.
    return Point{frameWidth() * (n % columns_), frameHeight() * (n / columns_)};
}

Point Bitmap::frameForValue(float value, float step) const
{
    if (columns_ == 1 && rows_ == 1)
        return Point{0, 0};
    const int32_t last = columns_ * rows_ - 1;
    // Written as a negation so that a NaN step is replaced too.
    if (!(step > 0.0f))
        step = 1.0f;
    // Computed in double and clamped to the grid: values outside 0..1 or a tiny step
    // must not pick a frame outside the picture.
    const double n = std::trunc((double(last) / step + 0.99) * double(value));
    double index = std::trunc(double(step) * n);
    // Also catches NaN, which fails every comparison.
    if (!(index >= 0.0))
        index = 0.0;
    if (index > double(last))
        index = double(last);
    return frameOrigin(int32_t(index));
}

} // namespace orvan
