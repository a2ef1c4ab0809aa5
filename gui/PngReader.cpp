/*
 * Decodes a PNG held in memory into rows of 32-bit B, G, R, A pixels, with alpha not multiplied
 * in. readPng() checks the signature and owns the libpng structures, while decode() runs the
 * reading steps under one setjmp. An error in libpng jumps back there, decode() returns false, and
 * readPng() frees everything in one place.
 */
#include "gui/PngReader.h"

#include <csetjmp>
#include <cstring>
#include <new>
#include <png.h>

namespace orvan {
namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Everything the decoding step touches lives here, outside the frame that calls setjmp,
// so that a longjmp from libpng leaves nothing half-owned.
struct Job {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Source source{};
    png_bytep* rows = nullptr;
    uint8_t* pixels = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool headerRead = false;
};

void readFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // position never passes size, so this subtraction cannot wrap, whereas adding count to
    // position could.
    if (count > source->size - source->position)
        png_error(png, "data ends early");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// Must not return: libpng requires its error handler to leave by a jump, which here lands in
// decode().
void failQuietly(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Brings each colour type to four 8-bit channels. The requests must come after png_read_info() and
// before png_read_update_info().
void requestBgra(png_structp png, png_infop info, int colorType, int bitDepth)
{
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // A tRNS chunk becomes alpha; other images without alpha get an opaque 0xFF byte.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    else if ((colorType & PNG_COLOR_MASK_ALPHA) == 0)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (bitDepth == 16)
        png_set_strip_16(png);
    // Grey images have three equal channels, so they need no swap.
    if (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_PALETTE
        || colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        png_set_bgr(png);
    png_set_interlace_handling(png);
}

bool decode(Job* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;

    png_set_user_limits(job->png, kPngMaxSide, kPngMaxSide);
    png_set_chunk_malloc_max(job->png, kPngMaxChunkBytes);
    png_set_read_fn(job->png, &job->source, readFromMemory);
    png_read_info(job->png, job->info);

    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(job->png, job->info, &job->width, &job->height, &bitDepth, &colorType,
        nullptr, nullptr, nullptr);
    job->headerRead = true;

    const size_t rowBytes = size_t(job->width) * 4;
    // An oversized header stops here, before any allocation. An image of 100 by 50 needs 400 * 50
    // = 20000 bytes.
    if (job->width == 0 || job->height == 0 || job->width > kPngMaxSide
        || job->height > kPngMaxSide || rowBytes * job->height > kPngMaxPixelBytes)
        return false;

    job->rows = new (std::nothrow) png_bytep[job->height];
    job->pixels = new (std::nothrow) uint8_t[rowBytes * job->height];
    if (!job->rows || !job->pixels)
        return false;

    requestBgra(job->png, job->info, colorType, bitDepth);
    png_read_update_info(job->png, job->info);
    // The buffer has exactly rowBytes for each row, so a wider output format would write past its
    // end.
    if (png_get_rowbytes(job->png, job->info) != rowBytes
        || png_get_bit_depth(job->png, job->info) != 8 || png_get_channels(job->png, job->info) != 4)
        return false;

    for (png_uint_32 y = 0; y < job->height; ++y)
        job->rows[y] = job->pixels + rowBytes * y;
    png_read_image(job->png, job->rows);
    png_read_end(job->png, nullptr);
    return true;
}

} // namespace

bool readPng(const uint8_t* data, size_t size, PngImage& image)
{
    image = PngImage{};
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;

    Job job;
    job.source = Source{data, size, 0};
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    if (!job.png)
        return false;
    job.info = png_create_info_struct(job.png);
    const bool ok = job.info && decode(&job);

    png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
    delete[] job.rows;
    // The size is passed on even when decoding fails later, so only the return value tells whether
    // there are pixels.
    if (job.headerRead) {
        image.width = int32_t(job.width);
        image.height = int32_t(job.height);
    }
    // On success the image takes over the buffer; otherwise it is freed here.
    if (ok)
        image.pixels.reset(job.pixels);
    else
        delete[] job.pixels;
    return ok;
}

} // namespace orvan
