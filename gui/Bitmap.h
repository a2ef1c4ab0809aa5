#pragma once

#include "gui/Color.h"
#include "gui/PixelView.h"
#include "gui/Rect.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvan {

// One picture of a skin, decoded once into premultiplied B, G, R, A pixels and divided
// into a grid of equally sized sprite frames.
class Bitmap {
public:
    static constexpr int kMaxNameLength = 31;

    // data/size: the PNG file in memory (kept by the caller); with null data the name is
    // read as a file path. tint: the MULTIPLY colour or null.
    Bitmap(const char* name, const uint8_t* data, size_t size, const Color* tint);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    const char* name() const { return name_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }
    bool hasTransparency() const { return hasTransparency_; }
    bool isTinted() const { return tinted_; }
    float contrast() const { return contrast_; }
    const PixelView& view() const { return view_; }

    // A grid needs at least one column and one row.
    void setColumns(int32_t columns) { columns_ = columns < 1 ? 1 : columns; }
    void setRows(int32_t rows) { rows_ = rows < 1 ? 1 : rows; }
    void setContrast(float contrast) { contrast_ = contrast; }

    int32_t frameWidth() const { return width_ / columns_; }
    int32_t frameHeight() const { return height_ / rows_; }
    Point frameOrigin(int32_t n) const;
    Point frameForValue(float value, float step) const;

    // The last decoding step; with a MULTIPLY tint (alpha not 0) the picture becomes a mask in
    // that colour, once only. The product editor tints a loaded bitmap with it.
    void premultiply(const Color* tint);

private:
    void decode(const uint8_t* data, size_t size, const Color* tint);

    char name_[kMaxNameLength + 1] = {};
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t columns_ = 1;
    int32_t rows_ = 1;
    bool hasTransparency_ = false;
    bool tinted_ = false;
    float contrast_ = 0.7f;
    std::unique_ptr<uint8_t[]> pixels_;
    PixelView view_;
};

} // namespace orvan
