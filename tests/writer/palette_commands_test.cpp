/*
 * Tests PaletteCommands, which encodes the change from one 6-bit palette to another as command
 * bytes, and PaletteChunk, which frames those bytes behind a length byte. Apply is an independent
 * decoder. It checks that the commands cover exactly 256 entries, that no command runs past entry
 * 255 and that no bytes are left over. The commands are checked for the exact shortest bytes in
 * known cases and for round trips on random palettes, and the chunk is checked for its padding and
 * size limits.
 */
#include "tools/writer/palette_commands.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace korva::writer {
namespace {

// Applies commands the way the decoder does: every command reads the palette as it was
// before the chunk.
Palette6 Apply(const Palette6& previous, const std::vector<uint8_t>& commands) {
    Palette6 next = previous;
    size_t at = 0;
    for (int i = 0; i < 256;) {
        // Running out of bytes before entry 256 is a failure, and the break stops reads past the
        // end.
        EXPECT_LT(at, commands.size()) << "commands end before entry 256";
        if (at >= commands.size()) break;
        uint8_t b = commands[at++];
        if (b & 0x80) {
            i += (b & 0x7F) + 1;
        } else if (b & 0x40) {
            int source = commands[at++];
            for (int k = 0; k <= (b & 0x3F); ++k, ++i) {
                // A copy run must stay inside the 256 entries of the previous palette.
                EXPECT_LE(source + k, 255);
                for (int c = 0; c < 3; ++c) next[3 * i + c] = previous[3 * (source + k) + c];
            }
        } else {
            // Raw colours stay 6-bit here, so the result compares directly with a Palette6.
            next[3 * i] = b;
            next[3 * i + 1] = commands[at++];
            next[3 * i + 2] = commands[at++];
            ++i;
        }
        EXPECT_LE(i, 256) << "a command runs past entry 255";
    }
    EXPECT_EQ(at, commands.size()) << "bytes left after entry 255";
    return next;
}

// Components are (i + offset + 20c) % 64, so they stay 6-bit and neighbouring entries differ by
// one level.
Palette6 Ramp(int offset) {
    Palette6 p{};
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) p[3 * i + c] = static_cast<uint8_t>((i + offset + 20 * c) % 64);
    return p;
}

// Red i % 64 with green i / 64 makes all 256 entries different, so any copy names its source
// unambiguously.
Palette6 Distinct() {
    Palette6 p{};
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i % 64);
        p[3 * i + 1] = static_cast<uint8_t>(i / 64);
        p[3 * i + 2] = 7;
    }
    return p;
}

TEST(PaletteCommands, ChosenCommandsAreTheShortest) {
    Palette6 distinct = Distinct();
    Palette6 oneChanged = distinct;
    // Entry 100's green goes from 1 to 63.
    oneChanged[3 * 100 + 1] = 63;
    Palette6 rotated{}; // entry i takes the colour of entry i + 1; 255 takes entry 0's
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) rotated[3 * i + c] = distinct[3 * ((i + 1) % 256) + c];
    Palette6 firstFromFive = distinct;
    // Offsets 15 to 17 are entry 5's components.
    for (int c = 0; c < 3; ++c) firstFromFive[c] = distinct[15 + c];

    struct Case {
        const char* name;
        Palette6 previous, next;
        std::vector<uint8_t> expected;
    };
    // In the second case, 0xE3 skips entries 0 to 99 and three raw bytes give entry 100 (36, 63,
    // 7). Then 0xFF skips 128 entries and 0x9A skips the last 27, reaching 256. In the third, a
    // 2-byte copy beats a 3-byte raw colour. In the rotation case, copy runs are capped at 64
    // entries, 0x7E copies 63, and 0x40, 0 sends entry 0's colour to entry 255.
    const Case cases[] = {
        {"unchanged keeps 128 twice", distinct, distinct, {0xFF, 0xFF}},
        {"one new colour between keeps", distinct, oneChanged, {0xE3, 36, 63, 7, 0xFF, 0x9A}},
        {"entry 0 copies entry 5", distinct, firstFromFive, {0x40, 5, 0xFF, 0xFE}},
        {"rotation copies in runs of 64",
         distinct,
         rotated,
         {0x7F, 1, 0x7F, 65, 0x7F, 129, 0x7E, 193, 0x40, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> commands = PaletteCommands(c.previous, c.next);
        EXPECT_EQ(commands, c.expected) << c.name;
        EXPECT_EQ(Apply(c.previous, commands), c.next) << c.name;
    }
}

TEST(PaletteCommands, AnyPaletteRoundTrips) {
    // A fixed seed keeps the trials the same on every run.
    std::mt19937 rng(3);
    const Palette6 black{};
    for (int trial = 0; trial < 40; ++trial) {
        // Every fourth trial starts all black, so copies from the previous palette can only bring
        // black.
        Palette6 previous = trial % 4 == 0 ? black : Ramp(trial);
        Palette6 next = previous;
        // Up to 299 changes, half raw random colours and half copies of another entry from the
        // previous palette.
        int changes = static_cast<int>(rng() % 300);
        for (int k = 0; k < changes; ++k) {
            int i = static_cast<int>(rng() % 256);
            if (rng() % 2) {
                for (int c = 0; c < 3; ++c) next[3 * i + c] = static_cast<uint8_t>(rng() % 64);
            } else {
                int s = static_cast<int>(rng() % 256);
                for (int c = 0; c < 3; ++c) next[3 * i + c] = previous[3 * s + c];
            }
        }
        std::vector<uint8_t> commands = PaletteCommands(previous, next);
        EXPECT_EQ(Apply(previous, commands), next) << "trial " << trial;
        // The commands must never exceed 768 bytes, the cost of 256 raw entries.
        EXPECT_LE(commands.size(), 768u);
    }
}

TEST(PaletteCommands, ComponentsAboveSixBitsAreRefused) {
    Palette6 bad{};
    // Entry 1's blue is set to 64, one above the 6-bit range.
    bad[5] = 64;
    EXPECT_THROW(PaletteCommands(Palette6{}, bad), std::invalid_argument);
}

TEST(PaletteChunk, LengthByteCountsItselfAndPadsToFourBytes) {
    struct Case {
        size_t commands;
        uint8_t units;
    };
    for (Case c :
         {Case{0, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{768, 193}, Case{1019, 255}}) {
        std::vector<uint8_t> commands(c.commands, 0x81);
        std::vector<uint8_t> chunk = PaletteChunk(commands);
        ASSERT_EQ(chunk.size(), 4u * c.units) << c.commands;
        EXPECT_EQ(chunk[0], c.units);
        EXPECT_TRUE(std::equal(commands.begin(), commands.end(), chunk.begin() + 1));
        // The bytes after the commands are zero padding.
        EXPECT_TRUE(std::all_of(chunk.begin() + 1 + c.commands, chunk.end(),
                                [](uint8_t b) { return b == 0; }));
    }
    // 1020 command bytes would need 256 units, which the length byte cannot hold.
    EXPECT_THROW(PaletteChunk(std::vector<uint8_t>(1020, 0x81)), std::length_error);
}

} // namespace
} // namespace korva::writer
