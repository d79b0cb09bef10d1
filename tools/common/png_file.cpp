/*
 * Reads and writes PNG files through libpng. Reading checks the signature, then ReadInto decodes
 * into a PngPicture: palette pictures keep one byte an index, and every other kind becomes 8-bit
 * RGB. Writing goes through Write and WriteFrom with 8-bit rows of one index or three colour
 * bytes. libpng errors come back by longjmp into the helpers, which return the text, and the
 * public functions throw it with the file's name.
 */
#include "tools/common/png_file.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <png.h>

namespace korva::tools {

namespace {

// Pictures beyond this many pixels are refused rather than allocated.
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors by longjmp: everything that must survive one lives in the caller's
// frame, and this function holds only plain pointers. Returns an empty string or the
// error.
std::string ReadInto(FILE* f, PngPicture* out, std::vector<uint8_t*>* rows, char* message) {
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, message,
        [](png_structp p, png_const_charp text) {
            auto* m = static_cast<char*>(png_get_error_ptr(p));
            // Copies at most 200 characters into the caller's 256-byte buffer, then jumps back to
            // the setjmp below; warnings are dropped by the second callback.
            std::snprintf(m, 200, "%s", text);
            png_longjmp(p, 1);
        },
        [](png_structp, png_const_charp) {});
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first set and nonzero when an error jumps back, so this branch serves
    // both a missing info struct and any later libpng error.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        // An empty buffer means no error text was recorded, so a general message is given.
        return message[0] ? message : "damaged PNG data";
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    // Multiplied in 64 bits so two 32-bit sides cannot wrap, and checked before anything is
    // allocated: 8192 x 8192 is exactly 2^26 and passes, while 8193 x 8192 is refused.
    if (uint64_t{width} * height > kMaxPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    }
    out->width = width;
    out->height = height;
    out->indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    if (out->indexed) {
        png_set_packing(png); // one byte an index whatever the bit depth
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        // A palette may hold fewer than 256 entries; only those present are copied.
        for (int i = 0; i < count; ++i)
            out->palette.insert(out->palette.end(),
                                {entries[i].red, entries[i].green, entries[i].blue});
    } else {
        // Together these turn grey, low-depth, 16-bit or alpha input into exactly three 8-bit
        // bytes a pixel.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
    }
    // Lets png_read_image fill whole rows even when the file is interlaced.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t bytesPerPixel = out->indexed ? 1 : 3;
    // Confirms the transforms gave 1 or 3 bytes a pixel before row pointers are laid over the
    // buffer.
    if (png_get_rowbytes(png, info) != size_t{width} * bytesPerPixel) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "unexpected pixel layout";
    }
    out->pixels.resize(size_t{width} * height * bytesPerPixel);
    rows->resize(height);
    // Each row pointer aims into out->pixels, so png_read_image writes straight into the result.
    for (uint32_t y = 0; y < height; ++y)
        (*rows)[y] = out->pixels.data() + size_t{y} * width * bytesPerPixel;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
}

std::string WriteFrom(FILE* f, uint32_t width, uint32_t height, const uint8_t* pixels,
                      const uint8_t* palette, std::vector<const uint8_t*>* rows, char* message) {
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, message,
        [](png_structp p, png_const_charp text) {
            auto* m = static_cast<char*>(png_get_error_ptr(p));
            std::snprintf(m, 200, "%s", text);
            png_longjmp(p, 1);
        },
        [](png_structp, png_const_charp) {});
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return message[0] ? message : "cannot write PNG data";
    }
    png_init_io(png, f);
    // Always 8 bits a channel; a palette picture always gets all 256 entries.
    png_set_IHDR(png, info, width, height, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    if (palette) {
        for (int i = 0; i < 256; ++i)
            entries[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
        png_set_PLTE(png, info, entries, 256);
    }
    png_write_info(png, info);
    const size_t rowBytes = size_t{width} * (palette ? 1 : 3);
    rows->resize(height);
    // Row y starts y * rowBytes into the caller's pixels; for example, an RGB width of 10 gives
    // rowBytes 30.
    for (uint32_t y = 0; y < height; ++y) (*rows)[y] = pixels + y * rowBytes;
    // libpng's write call takes non-const row pointers, hence the cast.
    png_write_image(png, const_cast<png_bytepp>(rows->data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return {};
}

void Write(const std::string& path, uint32_t width, uint32_t height, const uint8_t* pixels,
           const uint8_t* palette) {
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) throw std::runtime_error("cannot create " + path);
    std::vector<const uint8_t*> rows;
    char message[256] = {};
    std::string error = WriteFrom(f.get(), width, height, pixels, palette, &rows, message);
    // The flush makes a write error held in the stdio buffer show up; the file is closed when f
    // leaves scope.
    if (error.empty() && std::fflush(f.get()) != 0) error = "write failed";
    if (!error.empty()) throw std::runtime_error(path + ": " + error);
}

} // namespace

PngPicture ReadPng(const std::string& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) throw std::runtime_error("cannot open " + path);
    unsigned char signature[8] = {};
    // The 8-byte signature is checked here for a plainer message, then the file is rewound so
    // libpng reads it from the start.
    if (std::fread(signature, 1, 8, f.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw std::runtime_error(path + ": not a PNG file");
    std::rewind(f.get());
    PngPicture picture;
    std::vector<uint8_t*> rows;
    char message[256] = {};
    std::string error = ReadInto(f.get(), &picture, &rows, message);
    if (!error.empty()) throw std::runtime_error(path + ": " + error);
    return picture;
}

void WriteIndexedPng(const std::string& path, uint32_t width, uint32_t height,
                     std::span<const uint8_t> pixels, std::span<const uint8_t> palette) {
    // The palette must be 768 bytes, 256 entries of three, and the pixels one byte each.
    if (pixels.size() != size_t{width} * height || palette.size() != 768)
        throw std::invalid_argument("indexed picture of the wrong size");
    Write(path, width, height, pixels.data(), palette.data());
}

void WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                 std::span<const uint8_t> rgb) {
    if (rgb.size() != size_t{width} * height * 3)
        throw std::invalid_argument("RGB picture of the wrong size");
    Write(path, width, height, rgb.data(), nullptr);
}

} // namespace korva::tools
