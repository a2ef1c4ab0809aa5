/*
 * Encodes a pixel view through libpng into a sibling file ending in .part, then moves it over the
 * target once encoding and closing have both succeeded. writePng owns the file handle and the
 * libpng structs, while encode holds the setjmp point to which failQuietly returns control.
 */
#include "gui/PngWriter.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <string>

namespace orvan {
namespace {

struct WriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    const PixelView* pixels = nullptr;
};

void failQuietly(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Keeps no local with a destructor, because a longjmp out of libpng would skip it.
bool encode(WriteJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_init_io(job->png, job->file);
    png_set_IHDR(job->png, job->info, png_uint_32(job->pixels->width),
        png_uint_32(job->pixels->height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job->png, job->info);
    png_set_bgr(job->png);
    for (int32_t y = 0; y < job->pixels->height; ++y)
        png_write_row(job->png, job->pixels->row(y));
    png_write_end(job->png, nullptr);
    return true;
}

} // namespace

bool writePng(const char* path, const PixelView& pixels)
{
    if (!path || pixels.isEmpty())
        return false;
    const std::string temporary = std::string(path) + ".part";
    WriteJob job;
    job.pixels = &pixels;
    job.file = std::fopen(temporary.c_str(), "wb");
    if (!job.file)
        return false;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    bool ok = job.info && encode(&job);
    png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    // fclose stands first so that the file is closed even after a failed encode; its result also
    // catches a failed last flush.
    ok = std::fclose(job.file) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

} // namespace orvan
