/*
 * Checks BitWriter. Fields are packed least significant bit first across bytes. bitCount is the
 * exact number of bits, while bytes and paddedSize round up to a multiple of 4 bytes. put64 writes
 * the low 32 bits before the high, and appendTo adds the padded bytes after existing data.
 */
#include "tools/writer/bit_writer.h"

#include <gtest/gtest.h>

#include "bits.h"

namespace korva::writer {
namespace {

TEST(BitWriter, FieldsGoOutLeastSignificantBitFirstAcrossBytes) {
    struct Field {
        uint32_t value;
        unsigned bits;
    };
    struct Case {
        const char* name;
        std::vector<Field> fields;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"single bits fill a byte from bit 0", {{1, 1}, {0, 1}, {1, 1}, {1, 1}}, {0x0D, 0, 0, 0}},
        {"byte-aligned bytes stay in order", {{0x12, 8}, {0x34, 8}}, {0x12, 0x34, 0, 0}},
        {"a 16-bit field is low byte first", {{0xBEEF, 16}}, {0xEF, 0xBE, 0, 0}},
        {"a field straddles bytes", {{0x5, 3}, {0xFF, 8}}, {0xFD, 0x07, 0, 0}},
        {"a 32-bit field after one bit",
         {{1, 1}, {0x80000001u, 32}},
         {0x03, 0, 0, 0, 0x01, 0, 0, 0}},
        {"bits above the width are ignored", {{0xFFFF, 4}}, {0x0F, 0, 0, 0}},
        {"zero bits write nothing", {{0xFF, 0}}, {}},
        {"five bytes pad to eight", {{0, 32}, {1, 1}}, {0, 0, 0, 0, 1, 0, 0, 0}},
    };
    // In the straddling case, 5 in 3 bits plus 0xFF in 8 bits give 0x5 | 0xF8 = 0xFD, with the
    // remaining 3 bits set in the next byte as 0x07.
    for (const Case& c : cases) {
        BitWriter w;
        size_t total = 0;
        for (const Field& f : c.fields) {
            w.put(f.value, f.bits);
            total += f.bits;
        }
        EXPECT_EQ(w.bitCount(), total) << c.name;
        EXPECT_EQ(w.bytes(), c.expected) << c.name;
        // Padding is to a multiple of 4 bytes; for example, 33 bits take 5 bytes, which pad to 8.
        EXPECT_EQ(w.paddedSize(), c.expected.size()) << c.name;
    }
}

TEST(BitWriter, Put64SplitsAtBit32) {
    BitWriter w;
    w.bit(true);
    w.put64(0x8000000000000001ull, 64);
    // A 1 bit, then the low half 1, then the high half 0x80000000.
    std::string expected = "1 " + testing::Field(1, 32) + testing::Field(0x80000000u, 32);
    EXPECT_EQ(w.bytes(), testing::PackBits(expected));
    EXPECT_EQ(w.bitCount(), 65u);
}

TEST(BitWriter, AppendToAddsPaddedBytesAfterExistingData) {
    BitWriter w;
    w.put(0x3, 2);
    std::vector<uint8_t> out{0xAA};
    w.appendTo(out);
    // Two bits pad to 4 bytes, all placed after the 0xAA already present.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xAA, 0x03, 0, 0, 0}));
}

} // namespace
} // namespace korva::writer
