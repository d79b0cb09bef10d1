// Every valid sample decodes in the 16-bit and row-doubling layouts to what the plain
// 8-bit decode gives, converted through the palette and with its rows repeated.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "decoder/korva.h"
#include "tests/blit/models.h"
#include "tests/support/files.h"

namespace korva::test {
namespace {

// Names of the valid samples: the "file" entries before the corrupt list.
std::vector<std::string> ValidSamples(const std::filesystem::path& dir) {
    // The whole manifest is read as one string. Entries before the "corrupt" key count as valid;
    // without that key, find returns npos and every entry counts.
    std::ifstream in(dir / "manifest.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    const size_t corruptAt = json.find("\"corrupt\"");
    static const std::regex item(R"re("file"\s*:\s*"([^"]+)")re");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), item);
         it != std::sregex_iterator(); ++it)
        if (size_t(it->position()) < corruptAt) names.push_back((*it)[1]);
    return names;
}

// x and y are the picture's offset in pixels and rows inside the buffer; extraPitch adds bytes to
// each row beyond the picture.
struct Layout {
    const char* name;
    uint32_t heightMode, format, x, y, extraPitch;
};

struct Output {
    Layout layout;
    uint32_t width, codedRows, pitch, rows;
    std::vector<uint8_t> buffer;

    // Row-doubling modes decode only half of k->Height and fill the rest; plain height decodes
    // every row. For example, x 2, width 320, 2 bytes and extraPitch 6 give a pitch of 322*2+6 =
    // 650.
    Output(const Layout& l, const Korva* k) : layout(l), width(k->Width) {
        codedRows = l.heightMode == KORVA_OPEN_PLAIN_HEIGHT ? k->Height : k->Height / 2;
        pitch = (l.x + width) * Bytes() + l.extraPitch;
        rows = l.y + k->Height;
        buffer.assign(size_t(pitch) * rows, 0);
    }
    // Either of the top two format bits means 16-bit output; all other formats write one index
    // byte per pixel.
    uint32_t Bytes() const { return layout.format & 0xC0000000 ? 2 : 1; }

    // Draws an 8-bit picture of the plain decode as this layout shows it.
    void Render(const std::vector<uint8_t>& picture, const uint8_t* palette) {
        const bool bottomUp = layout.format & KORVA_OUTPUT_BOTTOM_UP;
        for (uint32_t r = 0; r < codedRows; ++r) {
            std::vector<uint32_t> targets = {r};
            // Interlaced output writes only the even rows, so the odd rows must stay zero in both
            // buffers.
            if (layout.heightMode == KORVA_OPEN_INTERLACED) targets = {2 * r};
            if (layout.heightMode == KORVA_OPEN_DOUBLED) targets = {2 * r, 2 * r + 1};
            for (uint32_t t : targets) {
                // Bottom-up counts from the last picture row: with y 1 and height 4, rows is 5, t
                // 0 lands in row 3, t 3 in row 0, and row 4 is never written.
                const uint32_t row = bottomUp ? rows - layout.y - 1 - t : layout.y + t;
                uint8_t* p = &buffer[size_t(row) * pitch + layout.x * Bytes()];
                for (uint32_t x = 0; x < width; ++x) {
                    const uint8_t index = picture[size_t(r) * width + x];
                    if (Bytes() == 1) {
                        p[x] = index;
                        continue;
                    }
                    // Top bits 3 select 5-6-5. The 16-bit value is stored low byte first.
                    const uint16_t v = layout.format >> 30 == 3 ? Model565(palette + 3 * index)
                                                                : Model555(palette + 3 * index);
                    p[2 * x] = uint8_t(v), p[2 * x + 1] = uint8_t(v >> 8);
                }
            }
        }
    }
};

TEST(OutputConformance, SamplesInSixteenBitAndDoubledLayouts) {
    const auto dir = SamplesDir();
    if (dir.empty()) GTEST_SKIP() << "sample folder not found";
    const auto samples = ValidSamples(dir);
    ASSERT_FALSE(samples.empty());
    const Layout layouts[] = {
        {"5-6-5", KORVA_OPEN_PLAIN_HEIGHT, 0xC0000000, 0, 0, 0},
        {"8-bit doubled", KORVA_OPEN_DOUBLED, 0, 0, 0, 0},
        {"5-5-5 doubled bottom-up", KORVA_OPEN_DOUBLED, 0x80000001, 2, 1, 6},
        {"8-bit interlaced bottom-up", KORVA_OPEN_INTERLACED, 1, 1, 3, 1},
    };
    for (const auto& name : samples) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(name + ", " + layout.name);
            const std::string path = (dir / name).string();
            // The reference always decodes at plain height into an 8-bit picture with pitch Width;
            // that picture is the model for each layout.
            Korva* ref = KorvaOpen(path.c_str(), KORVA_OPEN_PLAIN_HEIGHT, 0xFFFFFFFFu);
            Korva* k = KorvaOpen(path.c_str(), layout.heightMode, 0xFFFFFFFFu);
            ASSERT_TRUE(ref && k);
            std::vector<uint8_t> picture(size_t(ref->Width) * ref->Height, 0);
            ASSERT_EQ(KorvaSetOutput(ref, 0, 0, ref->Width, ref->Height, picture.data(), 0), 1u);
            Output out(layout, k);
            // The copy is made before SetOutput, so both buffers have the same size and both start
            // zero-filled.
            Output expected = out;
            ASSERT_EQ(KorvaSetOutput(k, layout.x, layout.y, out.pitch, out.rows, out.buffer.data(),
                                     layout.format),
                      1u);
            for (uint32_t f = 0; f < ref->Frames; ++f) {
                // Blocks a frame skips keep their 16-bit colours from the palette before;
                // showing the previous picture in this frame's palette first makes the
                // whole picture comparable.
                if (out.Bytes() == 2) out.Render(picture, k->Palette);
                KorvaDecodeFrame(ref);
                KorvaDecodeFrame(k);
                // A bad frame in either decode would make the pictures meaningless, so the test
                // stops there.
                ASSERT_EQ(ref->BadFrames + k->BadFrames, 0u);
                // The expected buffer is drawn from the reference's new picture in k's current
                // palette.
                expected.Render(picture, k->Palette);
                ASSERT_TRUE(out.buffer == expected.buffer) << "frame " << f;
                // Frames advance only between frames, so each pair is decoded exactly Frames times
                // with no wrap back to the start.
                if (f + 1 < ref->Frames) {
                    KorvaAdvanceFrame(ref);
                    KorvaAdvanceFrame(k);
                }
            }
            KorvaClose(ref);
            KorvaClose(k);
        }
    }
}

} // namespace
} // namespace korva::test
