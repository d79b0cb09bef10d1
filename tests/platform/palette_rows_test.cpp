// Rows of indexes through a colour map: the vector code draws what the table code draws.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/palette_rows.h"

namespace korva::platform {
namespace {

TEST(RowMapper, WideRowsDrawWhatTheTableCodeDraws) {
    if (!HasVectorRows())
        GTEST_LOG_(INFO) << "no byte permutes here: both sides are the table code";
    std::mt19937 random(7);
    uint32_t varied[256], xrgb[256];
    for (uint32_t i = 0; i < 256; ++i) {
        varied[i] = random();
        xrgb[i] = random() & 0xFFFFFF; // the top byte the same in every entry
    }
    struct Case {
        uint32_t bytes;
        const uint32_t* pixels;
    } cases[] = {{1, varied}, {2, varied}, {3, varied}, {4, varied}, {4, xrgb}};
    std::vector<uint8_t> src(3100);
    for (auto& v : src) v = uint8_t(random());
    for (const Case& c : cases) {
        const RowMapper vector(c.pixels, c.bytes, true), table(c.pixels, c.bytes, false);
        for (uint32_t n = 1; n <= 3001; n += n < 200 ? 1 : 61)
            for (uint32_t offset : {0u, 1u, 63u}) {
                SCOPED_TRACE(testing::Message()
                             << c.bytes << " bytes, " << n << " pixels at " << offset);
                // Guard bytes at each end must stay untouched; pixels start aligned, as
                // in a screen's rows.
                std::vector<uint8_t> a(n * c.bytes + 8, 0xA5), b(a);
                vector.Map(a.data() + 4, src.data() + offset, n);
                table.Map(b.data() + 4, src.data() + offset, n);
                ASSERT_EQ(a, b);
                for (uint32_t i : {0u, n / 2, n - 1})
                    for (uint32_t k = 0; k < c.bytes; ++k)
                        ASSERT_EQ(a[4 + i * c.bytes + k],
                                  uint8_t(c.pixels[src[offset + i]] >> 8 * k));
            }
    }
}

TEST(RowMapper, StretchedRowsPickTheirColumns) {
    uint32_t pixels[256];
    for (uint32_t i = 0; i < 256; ++i) pixels[i] = 0x010101u * i;
    const uint8_t src[] = {10, 20, 30};
    const uint32_t xs[] = {0, 0, 1, 2, 2};
    const RowMapper mapper(pixels, 4, true);
    uint32_t out[5];
    mapper.Map(reinterpret_cast<uint8_t*>(out), src, xs, 5);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 5),
              (std::vector<uint32_t>{0x0A0A0A, 0x0A0A0A, 0x141414, 0x1E1E1E, 0x1E1E1E}));
}

} // namespace
} // namespace korva::platform
