// Feeds arbitrary bytes to the skin bitmap decoder, with and without a tint, and reads
// every decoded pixel and frame so that wrong sizes show as out-of-range reads.
#include "gui/Bitmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const orvan::Color tint{200, 100, 50, 255};
    for (const orvan::Color* t : {static_cast<const orvan::Color*>(nullptr), &tint}) {
        orvan::Bitmap bitmap("fuzz.png", data, size, t);
        const orvan::PixelView& view = bitmap.view();
        if (view.isEmpty())
            continue;
        unsigned sum = 0;
        for (int32_t y = 0; y < view.height; ++y)
            for (int32_t x = 0; x < view.width; ++x)
                sum += view.at(x, y)[3];
        bitmap.setColumns(int32_t(size % 7) - 1);
        bitmap.setRows(int32_t(size % 5));
        const orvan::Point frame = bitmap.frameForValue(float(sum % 101) / 100.0f, 1.0f);
        if (frame.x + bitmap.frameWidth() > view.width || frame.y + bitmap.frameHeight() > view.height)
            __builtin_trap();
    }
    return 0;
}
