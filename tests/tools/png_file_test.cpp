/*
 * Checks the PNG helpers against files made on the fly in a temporary folder. A palette picture
 * written by WriteIndexedPng must come back from ReadPng with the same size, indexes and palette.
 * Packed 4-bit palette files and grey-with-alpha files are written straight through libpng; they
 * must come back as one byte per index, or as 8-bit RGB triples. Truncated files, files that are
 * not PNGs and absent files must raise std::runtime_error naming the file. Each test owns a
 * TempFolder, so its files are removed when the test ends.
 */
#include "tools/common/png_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <png.h>

#include "temp_folder.h"

namespace korva::tools {
namespace {

// A full 256-entry RGB palette of 768 bytes. Its bytes follow i*37 truncated to 8 bits, so swapped
// entries or components compare unequal.
std::vector<uint8_t> Palette() {
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 768; ++i) p[i] = uint8_t(i * 37);
    return p;
}

TEST(PngFile, PalettePicturesKeepTheirIndexesAndColours) {
    test::TempFolder dir;
    std::vector<uint8_t> pixels(7 * 5);
    // Indexes step by 7 (0, 7, ..., 238 over the 35 pixels) and stay distinct, so a misplaced row
    // or column fails the comparison.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
    WriteIndexedPng(dir / "a.png", 7, 5, pixels, Palette());
    PngPicture p = ReadPng(dir / "a.png");
    EXPECT_TRUE(p.indexed);
    EXPECT_EQ(p.width, 7u);
    EXPECT_EQ(p.height, 5u);
    EXPECT_EQ(p.pixels, pixels);
    EXPECT_EQ(p.palette, Palette());
}

// A 4-bit palette PNG and a grey PNG with alpha, written with libpng directly.
void WriteSmall(const std::string& path, int colourType, int depth,
                const std::vector<uint8_t>& rowBytes, int width, int height) {
    // Rows are written exactly as given, so rowBytes must already hold packed samples; a 4-bit
    // palette row holds two pixels a byte, with the leftmost pixel in the high nibble.
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[3] = {{0, 0, 0}, {10, 20, 30}, {200, 100, 50}};
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, entries, 3);
    png_write_info(png, info);
    // Splits rowBytes evenly into rows; for example, 2 bytes over 1 row gives a stride of 2, and 4
    // bytes over 1 row gives 4.
    const size_t stride = rowBytes.size() / height;
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<uint8_t*>(rowBytes.data() + y * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

TEST(PngFile, OtherLayoutsComeAsOneByteIndexesOrEightBitRgb) {
    test::TempFolder dir;
    // 4 pixels of 4 bits: 1 2 0 1.
    WriteSmall(dir / "packed.png", PNG_COLOR_TYPE_PALETTE, 4, {0x12, 0x01}, 4, 1);
    PngPicture packed = ReadPng(dir / "packed.png");
    EXPECT_TRUE(packed.indexed);
    EXPECT_EQ(packed.pixels, (std::vector<uint8_t>{1, 2, 0, 1}));
    // Three entries of three components each make 9 bytes, so the palette keeps its written length
    // and is not padded out to 256 entries.
    EXPECT_EQ(packed.palette.size(), 9u);

    // Grey and alpha: the alpha goes, the grey becomes three equal components.
    WriteSmall(dir / "grey.png", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 255, 200, 0}, 2, 1);
    PngPicture grey = ReadPng(dir / "grey.png");
    EXPECT_FALSE(grey.indexed);
    EXPECT_EQ(grey.pixels, (std::vector<uint8_t>{50, 50, 50, 200, 200, 200}));
}

TEST(PngFile, BadFilesAreRefusedWithTheirName) {
    test::TempFolder dir;
    // At 64 by 64, plus the 768-byte palette, the file runs well past 60 bytes, so the cut copy
    // stops partway through it.
    WriteIndexedPng(dir / "whole.png", 64, 64, std::vector<uint8_t>(64 * 64, 3), Palette());
    std::ifstream in(dir / "whole.png", std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::ofstream(dir / "cut.png", std::ios::binary).write(bytes.data(), 60);
    std::ofstream(dir / "text.png") << "not a picture at all";

    // missing.png is never created, so opening it fails before any decoding.
    for (const char* name : {"cut.png", "text.png", "missing.png"}) {
        try {
            ReadPng(dir / name);
            // Control reaches this line only if ReadPng returned instead of throwing.
            ADD_FAILURE() << name << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace korva::tools
