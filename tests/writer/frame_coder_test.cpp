#include "tools/writer/frame_coder.h"

#include <gtest/gtest.h>

#include "mini_reader.h"
#include "tools/writer/colour_quantiser.h"
#include "tools/writer/picture_encoder.h"

namespace korva::writer {
namespace {

Rgb8Palette Greys() {
    Rgb8Palette p{};
    for (int i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = uint8_t(i);
    return p;
}

// 8 blocks in a row; block b filled with colours[b].
std::vector<uint8_t> Row(const std::array<uint8_t, 8>& colours) {
    std::vector<uint8_t> px(32 * 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 32; ++x) px[y * 32 + x] = colours[x / 4];
    return px;
}

TEST(CodeFrame, ModelJoinsAnUnchangedBlockIntoTheRunAroundIt) {
    // Block 3 already shows colour 9; the rest turns from 5 to 9.
    const std::vector<uint8_t> before = Row({5, 5, 5, 9, 5, 5, 5, 5});
    const std::vector<uint8_t> after = Row({9, 9, 9, 9, 9, 9, 9, 9});

    Screen greedy{32, 4, before};
    std::vector<writer::Run> blockByBlock = CodeFrame(after, Greys(), {}, greedy);
    EXPECT_EQ(blockByBlock.size(), 3u) << "solid, skip, solid";

    CostModel model = CostModel::FromFrames({blockByBlock});
    Screen priced{32, 4, before};
    std::vector<writer::Run> cheapest = CodeFrame(after, Greys(), {}, priced, &model);
    ASSERT_EQ(cheapest.size(), 1u);
    EXPECT_EQ(cheapest[0].type, Solid);
    EXPECT_EQ(priced.pixels, after);
    EXPECT_EQ(greedy.pixels, after);
}

TEST(CostModel, PricesRepeatsThroughTheCellsAndLeavesWithTheirDescription) {
    // One full block whose four rows are alike: X and Y are sent once each, their repeats
    // through cell 1 (the cells hold Y, X, ... or X, Y, ... before each repeat).
    Block block;
    block.a.fill(0x0201);
    block.b.fill(0x0403);
    CostModel m = CostModel::FromFrames({{writer::Run{Full, 0, 0, {block}}}});
    EXPECT_DOUBLE_EQ(m.cell(FullTree, 1), 1.0) << "6 repeats of 8 values";
    EXPECT_EQ(m.cell(FullTree, 0), 0.0) << "never sent";
    // A 2-bit code plus the whole leaf: 2 bits of tree shape and a 1-bit code in each byte
    // tree, since X and Y share no byte.
    EXPECT_DOUBLE_EQ(m.value(FullTree, 0x0201), 6.0);
}

TEST(CodeFrame, ScreenHoldsWhatTheDecoderShowsAtLowerQuality) {
    // A picture drifting by one grey level a frame: at quality 80 most frames are skipped,
    // and the screen must follow the decoder, not the pictures.
    std::vector<Picture> pictures(6);
    for (size_t f = 0; f < pictures.size(); ++f) {
        pictures[f].pixels = Row({uint8_t(40 + f), 60, 80, uint8_t(100 + 20 * f), 1, 2, 3, 4});
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) pictures[f].palette6[3 * i + c] = uint8_t(i / 4);
    }
    for (bool ring : {false, true}) {
        EncodeOptions o;
        o.quality = 80;
        o.ringFrame = ring;
        testing::DecodedVideo d =
            testing::ReadVideo(WriteVideo(EncodePictures(32, 4, pictures, o)));
        ASSERT_EQ(d.decoded.size(), pictures.size() + ring);
        auto grey = [](uint8_t index) { return int(Scale6(index / 4)); };
        for (size_t f = 0; f < pictures.size(); ++f) {
            const auto& got = d.decoded[f].picture;
            // Block 0 drifts slowly and may lag within the tolerance; block 3 jumps by far
            // more and must be exact.
            EXPECT_LE(std::abs(grey(got[0]) - grey(pictures[f].pixels[0])), 4) << f;
            EXPECT_EQ(got[12], pictures[f].pixels[12]) << f;
        }
        EXPECT_LT(d.decoded[5].picture[0], pictures[5].pixels[0]) << "the drift was skipped";
        if (ring) {
            EXPECT_EQ(d.decoded.back().picture, d.decoded[0].picture);
        }
    }
}

} // namespace
} // namespace korva::writer
