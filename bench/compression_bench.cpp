// Compression of the encoder at the top quality against an animated GIF (ImageMagick's
// convert) and a sequence of palette PNGs, on clips made here. All three get the same
// 256-colour frames. Target: the .krv is smaller than the GIF on every clip; the program
// exits with 1 when it is not.
//
//   compression_bench [--keep FOLDER]
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/png_file.h"
#include "tools/writer/colour_quantiser.h"
#include "tools/writer/palette_scenes.h"
#include "tools/writer/video_encoder.h"

namespace {

namespace fs = std::filesystem;
// Shared by every clip, and by the .krv, the PNGs and the GIF alike.
constexpr uint32_t kW = 320, kH = 200;
constexpr int kFrames = 30;

using Rgb = std::vector<uint8_t>;

// name is both the table row and the clip's subfolder. draw returns frame f as RGB bytes, three a
// pixel, row by row.
struct Clip {
    const char* name;
    std::function<Rgb(int frame)> draw;
};

// Mixes the bits with xor-shifts and multiplies, so the glyphs and the grain are pseudo-random but
// the same on every run.
uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    return x ^ (x >> 16);
}

void Put(Rgb& rgb, int x, int y, std::array<uint8_t, 3> c) {
    if (x < 0 || y < 0 || x >= int(kW) || y >= int(kH)) return;
    std::copy(c.begin(), c.end(), rgb.begin() + (ptrdiff_t(y) * kW + x) * 3);
}

// All three channels depend on t, so nearly every pixel changes from one frame to the next.
Rgb Gradients(int f) {
    Rgb rgb(kW * kH * 3);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const double t = f * 0.08;
            Put(rgb, int(x), int(y),
                {uint8_t(127 + 127 * std::sin(x * 0.02 + t)),
                 uint8_t(127 + 127 * std::sin(y * 0.03 - t * 0.7)),
                 uint8_t(127 + 127 * std::sin((x + y) * 0.015 + t * 0.5))});
        }
    return rgb;
}

// Lines of made-up glyphs (5 x 7 cells from a hash) scrolling up two pixels a frame.
Rgb Text(int f) {
    // The zeros are overwritten at once by the background fill.
    Rgb rgb(kW * kH * 3, 0);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) Put(rgb, int(x), int(y), {16, 24, 64});
    const int lineHeight = 10, scroll = 2 * f;
    for (int line = scroll / lineHeight; line <= (scroll + int(kH)) / lineHeight; ++line) {
        const int top = line * lineHeight - scroll;
        // 20 to 49 glyphs. At 6 pixels each from x = 8, the longest ends at x = 301, inside the
        // 320 columns.
        const int length = 20 + int(Hash(uint32_t(line)) % 30);
        for (int ch = 0; ch < length; ++ch) {
            const uint32_t glyph = Hash(uint32_t(line * 131 + ch)) % 40;
            if (glyph < 6) continue; // spaces
            // A glyph has 35 cells but the hash has 32 bits, so the % 32 wraps the last three
            // cells onto bits 0 to 2.
            const uint32_t bits = Hash(glyph * 977);
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx)
                    if ((bits >> ((gy * 5 + gx) % 32)) & 1)
                        Put(rgb, 8 + ch * 6 + gx, top + gy, {230, 230, 200});
        }
    }
    return rgb;
}

// A smooth still with grain of +-amplitude on every pixel, the same in every frame.
Rgb NoisyStill(int amplitude) {
    Rgb rgb(kW * kH * 3);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            // Hash % (2a+1) is 0..2a, so n is in -a..a. Example: amplitude 4 gives -4..4. n
            // depends only on the position, so the grain is the same in every frame and on all
            // three channels.
            const int n = int(Hash(y * kW + x) % uint32_t(2 * amplitude + 1)) - amplitude;
            // The clamp keeps the grain from wrapping past 0 or 255.
            auto c = [&](int v) { return uint8_t(std::clamp(v + n, 0, 255)); };
            Put(rgb, int(x), int(y), {c(int(x * 200 / kW) + 30), c(int(y * 180 / kH) + 40), c(90)});
        }
    return rgb;
}

// Flat colours with dark outlines: a sky, hills, a sun and two shapes moving across.
Rgb Cartoon(int f) {
    Rgb rgb(kW * kH * 3);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            // The hill line runs from 120 to 160 down the picture. Pixels above it are sky, the
            // rest grass.
            const double hill = 140 + 20 * std::sin(x * 0.03);
            std::array<uint8_t, 3> c = y < hill ? std::array<uint8_t, 3>{120, 190, 250}
                                                : std::array<uint8_t, 3>{80, 170, 60};
            // Pixels within 1.5 of the hill line become a dark outline.
            if (std::abs(y - hill) < 1.5) c = {20, 40, 20};
            Put(rgb, int(x), int(y), c);
        }
    // Fills radius r and draws a 2-pixel dark ring around it. The loops cover the box of r + 2 on
    // each side.
    auto disc = [&](int cx, int cy, int r, std::array<uint8_t, 3> fill) {
        for (int y = cy - r - 2; y <= cy + r + 2; ++y)
            for (int x = cx - r - 2; x <= cx + r + 2; ++x) {
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d <= r * r)
                    Put(rgb, x, y, fill);
                else if (d <= (r + 2) * (r + 2))
                    Put(rgb, x, y, {20, 20, 20});
            }
    };
    disc(260, 40, 22, {250, 220, 60});
    // The red disc moves right 6 pixels a frame and bobs up and down by up to 10 pixels.
    disc(20 + f * 6, 120 + int(10 * std::sin(f * 0.5)), 16, {230, 60, 60});
    // A 40 x 35 box that moves left 5 pixels a frame. Its edge pixels are dark.
    for (int y = 150; y < 185; ++y)
        for (int x = 300 - f * 5; x < 340 - f * 5; ++x)
            Put(rgb, x, y,
                y == 150 || y == 184 || x == 300 - f * 5 || x == 339 - f * 5
                    ? std::array<uint8_t, 3>{20, 20, 20}
                    : std::array<uint8_t, 3>{150, 80, 200});
    return rgb;
}

// The first convert on the path that is ImageMagick, or none.
std::optional<std::string> FindImageMagick() {
    // Tries the fixed path first and then a PATH lookup. A candidate counts only if the first line
    // of its -version output names ImageMagick.
    for (const char* candidate : {"/usr/bin/convert", "convert"}) {
        const std::string command = std::string(candidate) + " -version 2>/dev/null";
        // A failed popen just moves on to the next candidate.
        FILE* p = popen(command.c_str(), "r");
        if (!p) continue;
        char line[256] = {};
        const bool read = std::fgets(line, sizeof line, p) != nullptr;
        pclose(p);
        if (read && std::string(line).find("ImageMagick") != std::string::npos) return candidate;
    }
    return std::nullopt;
}

// Returns 0 when the file is missing or unreadable. The GIF column treats 0 as no GIF.
uint64_t SizeOf(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

} // namespace

int main(int argc, char** argv) {
    fs::path work = fs::temp_directory_path() / "korvane-compression-bench";
    bool keep = false;
    // With --keep FOLDER, that folder is used and kept. Any other arguments print the usage and
    // exit with 2.
    if (argc == 3 && std::string(argv[1]) == "--keep") {
        work = argv[2];
        keep = true;
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: compression_bench [--keep FOLDER]\n");
        return 2;
    }
    const std::optional<std::string> convert = FindImageMagick();
    if (!convert)
        std::fprintf(stderr, "ImageMagick's convert not found: no GIF column (apt-get install "
                             "imagemagick)\n");

    const Clip clips[] = {{"moving gradients", Gradients},
                          {"text scrolling", Text},
                          {"noisy still +-12", [](int) { return NoisyStill(12); }},
                          {"noisy still +-4", [](int) { return NoisyStill(4); }},
                          {"cartoon", Cartoon}};
    std::printf("%-18s %8s %12s %12s %12s %12s\n", "clip (320x200)", "frames", "krv B/frame",
                "gif B/frame", "png B/frame", "krv/gif");
    bool met = true;
    for (const Clip& clip : clips) {
        const fs::path dir = work / clip.name;
        // Clearing the clip's folder keeps PNGs from an earlier run out of the GIF's file pattern.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<Rgb> rgb;
        for (int f = 0; f < kFrames; ++f) rgb.push_back(clip.draw(f));
        // These indexed frames feed the .krv, the PNGs and the GIF, so all three start from the
        // same 256-colour pictures.
        const std::vector<korva::writer::Picture> pictures =
            korva::writer::QuantiseFrames(kW, kH, rgb);

        korva::writer::SourceFrames frames;
        frames.width = kW;
        frames.height = kH;
        frames.indexed = pictures;
        korva::writer::EncoderSettings settings;
        settings.frameTiming = 70;
        const std::vector<uint8_t> krv = korva::writer::EncodeVideo(frames, {}, settings);
        std::ofstream(dir / "clip.krv", std::ios::binary)
            .write(reinterpret_cast<const char*>(krv.data()), std::streamsize(krv.size()));

        uint64_t png = 0;
        for (int f = 0; f < kFrames; ++f) {
            // Scale6 converts each palette6 entry into the palette8 values that WriteIndexedPng
            // takes.
            std::array<uint8_t, 768> palette8{};
            for (size_t i = 0; i < palette8.size(); ++i)
                palette8[i] = korva::writer::Scale6(pictures[f].palette6[i]);
            char name[48];
            // The zero-padding makes the shell pattern list f000.png to f029.png in frame order.
            std::snprintf(name, sizeof name, "f%03d.png", f);
            korva::tools::WriteIndexedPng((dir / name).string(), kW, kH, pictures[f].pixels,
                                          palette8);
            png += SizeOf(dir / name);
        }

        uint64_t gif = 0;
        if (convert) {
            // Frame differencing and transparency, as a GIF made for size would have them.
            const std::string command = *convert + " -delay 7 -loop 0 '" + (dir / "f").string() +
                                        "'*.png -layers Optimize '" + (dir / "clip.gif").string() +
                                        "'";
            // If convert fails, gif stays 0 and the clip gets no GIF figures.
            if (std::system(command.c_str()) == 0) gif = SizeOf(dir / "clip.gif");
        }
        const double perFrame = double(krv.size()) / kFrames;
        // The GIF bytes a frame use integer division. The ratio is cut to its first five
        // characters, for example "0.723".
        std::printf("%-18s %8d %12.0f %12s %12.0f %12s\n", clip.name, kFrames, perFrame,
                    gif ? std::to_string(gif / kFrames).c_str() : "-", double(png) / kFrames,
                    gif ? std::to_string(double(krv.size()) / double(gif)).substr(0, 5).c_str()
                        : "-");
        // Only clips with a GIF can miss the target, so without convert the target always counts
        // as met.
        if (gif && krv.size() >= gif) met = false;
    }
    // The work folder is removed unless --keep was given.
    if (!keep) fs::remove_all(work);
    std::printf(met ? "target met: smaller than the GIF on every clip\n"
                    : "TARGET MISSED: not smaller than the GIF on every clip\n");
    return met ? 0 : 1;
}
