// Small clips as files, the way users hand them to korvaenc: palette PNG frames and WAVs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "tools/common/png_file.h"
#include "tools/common/sound_file.h"
#include "tools/writer/colour_quantiser.h"

namespace korva::test {

// A frame as palette indexes, row by row, with a palette whose 768 bytes are 256 RGB triples on
// the 0-63 scale.
struct ClipFrame {
    std::vector<uint8_t> pixels;
    std::array<uint8_t, 768> palette6{};

    // Widens each 6-bit value with writer::Scale6, giving the palette a PNG file carries.
    std::array<uint8_t, 768> palette8() const {
        std::array<uint8_t, 768> p{};
        for (size_t i = 0; i < p.size(); ++i) p[i] = writer::Scale6(palette6[i]);
        return p;
    }
};

// Frames with every block type, movement, odd rows unlike even rows, and a palette that
// changes in frame 2.
inline std::vector<ClipFrame> MakeClip(uint32_t w, uint32_t h, int frames) {
    std::vector<ClipFrame> out;
    uint32_t seed = 7;
    for (int f = 0; f < frames; ++f) {
        ClipFrame c;
        c.pixels.assign(size_t{w} * h, 3);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t& p = c.pixels[y * w + x];
                // A 9-pixel bar in the top 10 rows moves 4 columns right with each frame.
                if (x >= uint32_t(4 * f) && x < uint32_t(4 * f + 9) && y < 10) p = 40;
                if (y >= h / 2 && x < w / 2) {
                    // The seed carries across frames, so each frame's bottom-left noise differs,
                    // yet every call starts from 7 and so returns the same clip.
                    seed = seed * 1664525u + 1013904223u;
                    p = uint8_t(seed >> 24);
                }
                // Odd rows of the right half take 100 + f, overriding the bar where the two meet.
                if (y % 2 && x >= w / 2) p = uint8_t(100 + f);
            }
        // Values stay below 64; from frame 2 on, i % 3 is added, so the palette changes there.
        for (int i = 0; i < 768; ++i) c.palette6[i] = uint8_t((i * 5 + (f >= 2 ? i % 3 : 0)) % 64);
        out.push_back(std::move(c));
    }
    return out;
}

inline std::vector<std::string> WriteClip(const TempFolder& dir, const std::vector<ClipFrame>& clip,
                                          uint32_t w, uint32_t h) {
    std::vector<std::string> paths;
    for (size_t f = 0; f < clip.size(); ++f) {
        // Names counting up from frame100.png keep the frames in order when sorted by name.
        paths.push_back(dir / ("frame" + std::to_string(100 + f) + ".png"));
        tools::WriteIndexedPng(paths.back(), w, h, clip[f].pixels, clip[f].palette8());
    }
    return paths;
}

inline tools::Sound MakeSound(uint32_t rate, unsigned channels, unsigned bits, size_t frames) {
    tools::Sound s{rate, channels, bits, {}};
    for (size_t i = 0; i < frames * s.frameBytes(); ++i)
        s.samples.push_back(uint8_t((i * 7) ^ (i >> 5)));
    return s;
}

} // namespace korva::test
