#include "tools/korvainfo/rate_plot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "tools/common/png_file.h"
#include "tools/korvainfo/plot_font.h"

namespace korva::tools {

namespace {

constexpr int kWidth = 800, kHeight = 440;
constexpr int kLeft = 70, kRight = 10;
constexpr int kTextScale = 2;
using Colour = std::array<uint8_t, 3>;
constexpr Colour kAxis{60, 60, 60}, kBar{70, 130, 200}, kLine{20, 20, 20}, kAverage{150, 150, 150},
    kPeak{210, 40, 40};

class Canvas {
  public:
    Canvas() : rgb_(size_t(kWidth) * kHeight * 3, 255) {}
    void dot(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        std::copy(c.begin(), c.end(), rgb_.begin() + (ptrdiff_t(y) * kWidth + x) * 3);
    }
    void rect(int x0, int y0, int x1, int y1, Colour c) { // inclusive
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) dot(x, y, c);
    }
    void line(int x0, int y0, int x1, int y1, Colour c) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i)
            dot(x0 + (steps ? (x1 - x0) * i / steps : 0), y0 + (steps ? (y1 - y0) * i / steps : 0),
                c);
    }
    void text(int x, int y, const std::string& s, Colour c) {
        for (char ch : s) {
            const auto g = PlotGlyph(ch);
            for (int r = 0; r < 5; ++r)
                for (int col = 0; col < 3; ++col)
                    if (g[r] & (4 >> col))
                        rect(x + col * kTextScale, y + r * kTextScale,
                             x + col * kTextScale + kTextScale - 1,
                             y + r * kTextScale + kTextScale - 1, c);
            x += 4 * kTextScale;
        }
    }
    const std::vector<uint8_t>& pixels() const { return rgb_; }

  private:
    std::vector<uint8_t> rgb_;
};

// One panel: values by frame, as bars or as a line, scaled to the panel's largest value.
struct Panel {
    int top, bottom;
};

int X(size_t frame, size_t frames) {
    return kLeft + int(uint64_t(frame) * (kWidth - kLeft - kRight) / std::max<size_t>(frames, 1));
}

int Y(const Panel& p, uint64_t v, uint64_t max) {
    return p.bottom - int(uint64_t(p.bottom - p.top) * v / std::max<uint64_t>(max, 1));
}

void Frame(Canvas& c, const Panel& p, const std::string& label, uint64_t max) {
    c.line(kLeft - 1, p.top, kLeft - 1, p.bottom, kAxis);
    c.line(kLeft - 1, p.bottom, kWidth - kRight, p.bottom, kAxis);
    c.text(4, p.top, std::to_string(max), kAxis);
    c.text(4, p.bottom - 5 * kTextScale, "0", kAxis);
    c.text(kLeft + 6, p.top, label, kAxis);
}

} // namespace

void WriteRatePlot(const VideoSummary& s, const std::string& path) {
    Canvas c;
    const size_t n = s.frameSizes.size();
    const Panel frames{16, 200}, seconds{236, kHeight - 24};

    const uint64_t largest = s.largestFrame;
    Frame(c, frames, "bytes/frame", largest);
    for (size_t i = 0; i < n; ++i)
        c.rect(X(i, n), Y(frames, s.frameSizes[i], largest), std::max(X(i, n), X(i + 1, n) - 2),
               frames.bottom - 1, kBar);

    uint64_t peak = 0;
    for (uint64_t w : s.secondWindows) peak = std::max(peak, w);
    Frame(c, seconds, "bytes/s", peak);
    const uint64_t average = uint64_t(s.averageRate + 0.5);
    if (average)
        c.line(kLeft, Y(seconds, average, peak), kWidth - kRight, Y(seconds, average, peak),
               kAverage);
    for (size_t i = 0; i + 1 < s.secondWindows.size(); ++i)
        c.line(X(i, n), Y(seconds, s.secondWindows[i], peak), X(i + 1, n),
               Y(seconds, s.secondWindows[i + 1], peak), kLine);
    if (s.secondWindows.size() == 1)
        c.line(kLeft, Y(seconds, s.secondWindows[0], peak), kWidth - kRight,
               Y(seconds, s.secondWindows[0], peak), kLine);
    // The peak second the decoder sizes its read-ahead by.
    if (s.framePeriod) {
        const int x = X(s.peakSecondFrame, n);
        c.line(x, frames.top, x, seconds.bottom, kPeak);
        c.text(x + 4, seconds.bottom + 6, "peak " + std::to_string(s.peakSecondBytes), kPeak);
    }
    c.text(kLeft, kHeight - 12, "0", kAxis);
    c.text(kWidth - kRight - 4 * kTextScale * int(std::to_string(n).size()), kHeight - 12,
           std::to_string(n), kAxis);
    WriteRgbPng(path, kWidth, kHeight, c.pixels());
}

} // namespace korva::tools
