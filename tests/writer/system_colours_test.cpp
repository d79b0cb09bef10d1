/*
 * Checks FreeSystemColours, which moves pixels out of reserved palette entries into free ones, and
 * QuantiseFrames limited to an entry range. Cycling builds frames with the same pixels but
 * palettes that change every frame, so a remap passes only if it is one map for all frames and
 * each moved entry's colour moves with it in every palette; Shown reads the colour a pixel
 * displays and Reserved tests an index against the free range.
 */
#include "tools/writer/system_colours.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tools/writer/palette_scenes.h"

namespace korva::writer {
namespace {

bool Reserved(uint8_t i) {
    // Free entries run from kFirstFreeEntry up to but not including kEndFreeEntry.
    return i < kFirstFreeEntry || i >= kEndFreeEntry;
}

std::array<uint8_t, 3> Shown(const Picture& p, size_t pixel) {
    const uint8_t i = p.pixels[pixel];
    return {p.palette6[3 * i], p.palette6[3 * i + 1], p.palette6[3 * i + 2]};
}

// Frames whose pixels use `indexes` in turn, with colours that rotate from frame to frame
// (colour cycling), so that moving an entry must move it in every palette.
std::vector<Picture> Cycling(const std::vector<uint8_t>& indexes, size_t frames) {
    std::vector<Picture> out(frames);
    for (size_t f = 0; f < frames; ++f) {
        // At least 64 pixels, repeating the indexes, so a short list still fills a picture.
        for (size_t p = 0; p < std::max<size_t>(64, indexes.size()); ++p)
            out[f].pixels.push_back(indexes[p % indexes.size()]);
        for (unsigned i = 0; i < 256; ++i) {
            // Red shifts by one and green by seven per frame, so one index shows a different
            // colour in each frame.
            out[f].palette6[3 * i] = uint8_t((i + f) % 64);
            out[f].palette6[3 * i + 1] = uint8_t((i / 4 + 7 * f) % 64);
            out[f].palette6[3 * i + 2] = uint8_t((i * 3) % 64);
        }
    }
    return out;
}

TEST(FreeSystemColours, PixelsLeaveTheReservedEntriesAndLookTheSame) {
    struct Case {
        const char* name;
        std::vector<uint8_t> indexes;
    } cases[] = {
        {"low and high entries", {0, 1, 2, 5, 9, 10, 100, 245, 246, 255}},
        {"free entries only", {10, 50, 245}},
        {"the free entries full but for the ones that move",
         [] {
             std::vector<uint8_t> v;
             for (int i = 0; i < 236; ++i) v.push_back(uint8_t(i)); // 0-9 reserved, 10-235 free
             return v;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Picture> before = Cycling(c.indexes, 3);
        std::vector<Picture> after = before;
        // Expected to return 0 in each of these cases, against 20 when all 256 entries are in use
        // below.
        EXPECT_EQ(FreeSystemColours(after), 0u);
        for (size_t f = 0; f < after.size(); ++f)
            for (size_t p = 0; p < after[f].pixels.size(); ++p) {
                EXPECT_FALSE(Reserved(after[f].pixels[p])) << int(after[f].pixels[p]);
                EXPECT_EQ(Shown(after[f], p), Shown(before[f], p))
                    << "frame " << f << " pixel " << p;
            }
        // The index a pixel has does not change between frames: unchanged blocks stay so.
        EXPECT_EQ(after[1].pixels, after[0].pixels);
        for (unsigned i = 0; i < 256; ++i) {
            if (!Reserved(uint8_t(i))) continue;
            // Every reserved entry must be black, all three channels 0, in frame 0 once it is
            // freed.
            EXPECT_EQ(after[0].palette6[3 * i] | after[0].palette6[3 * i + 1] |
                          after[0].palette6[3 * i + 2],
                      0);
        }
    }
}

TEST(FreeSystemColours, MoreColoursThanFreeEntriesMergeTheLeftOversIntoTheNearest) {
    std::vector<uint8_t> all;
    for (int i = 0; i < 256; ++i) all.push_back(uint8_t(i));
    std::vector<Picture> pictures = Cycling(all, 1);
    // With all 256 entries in use, 20 colours are expected to be merged into the nearest free
    // ones.
    EXPECT_EQ(FreeSystemColours(pictures), 20u);
    for (uint8_t i : pictures[0].pixels) EXPECT_FALSE(Reserved(i));
}

TEST(FreeSystemColours, TrueColourFramesAreQuantisedIntoTheFreeEntries) {
    constexpr uint32_t kW = 64, kH = 16;
    std::vector<uint8_t> rgb;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            rgb.insert(rgb.end(), {uint8_t(x * 4), uint8_t(y * 16), uint8_t(255 - x * 4)});
    for (bool dither : {false, true}) {
        QuantiseOptions o;
        o.firstEntry = kFirstFreeEntry;
        o.endEntry = kEndFreeEntry;
        o.dither = dither;
        // Restricting the entry range must keep every index free, with or without dithering.
        const std::vector<Picture> p = QuantiseFrames(kW, kH, {rgb}, o);
        for (uint8_t i : p[0].pixels)
            EXPECT_FALSE(Reserved(i)) << int(i) << (dither ? " dithered" : "");
    }
}

} // namespace
} // namespace korva::writer
