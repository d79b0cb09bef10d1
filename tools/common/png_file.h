// PNG pictures through libpng: palette pictures with their exact indexes and colours, or
// anything else as 8-bit RGB.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace korva::tools {

struct PngPicture {
    uint32_t width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> pixels;  // indexed: one index a pixel; else red, green, blue
    std::vector<uint8_t> palette; // indexed: the PLTE entries, 3 bytes each (up to 256)
};

// Failures (missing file, not a PNG, damaged data, absurd size) throw std::runtime_error
// with a message naming the file.
PngPicture ReadPng(const std::string& path);

// palette: 256 entries of red, green, blue.
void WriteIndexedPng(const std::string& path, uint32_t width, uint32_t height,
                     std::span<const uint8_t> pixels, std::span<const uint8_t> palette);
void WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                 std::span<const uint8_t> rgb);

} // namespace korva::tools
