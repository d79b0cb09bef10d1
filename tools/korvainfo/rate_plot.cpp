/*
 * Draws korvainfo's data-rate chart on a cairo RGB24 image surface and saves the pixels with
 * WriteRgbPng. Plot owns the surface and context and offers text and line helpers, and Axes,
 * MarkAt and Legend draw through it. WriteRatePlot lays out a title, a wrapping legend and two
 * stacked panels that share one column per frame. The upper panel shows frame sizes with the peak
 * second's frames shaded, and the lower one shows the one-second windows, the average and both
 * peaks, but only when the video has a frame period. Colour and font are context state, so callers
 * set them before each drawing call.
 */
#include "tools/korvainfo/rate_plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "tools/common/png_file.h"

namespace korva::tools {

namespace {

// kLeft is the margin that leaves room for the value labels and the upright axis title.
constexpr int kLeft = 96, kRight = 24;
constexpr double kFontSize = 12, kTitleSize = 15;
constexpr int kSteps = 5; // about this many grid lines up each panel
constexpr const char* kFont = "DejaVu Sans";

struct Colour {
    double r, g, b;
};
constexpr Colour kInk{0.15, 0.15, 0.15}, kGrid{0.88, 0.88, 0.88}, kBar{0.27, 0.51, 0.78},
    kWindow{0.1, 0.1, 0.1}, kAverage{0.45, 0.45, 0.45}, kPeak{0.84, 0.15, 0.15},
    kPlayerPeak{0.95, 0.55, 0.0}, kPeakFrames{1.0, 0.88, 0.88};

// A panel's plotting area in pixels and the largest value its vertical axis shows.
struct Panel {
    double top, bottom, left, right;
    uint64_t max = 1;
    // Value 0 maps to bottom and max to top. For example, with top 100, bottom 300 and max 1000,
    // the value 250 lands at 250. max starts at 1 so the division never divides by zero.
    double Y(double v) const { return bottom - (bottom - top) * v / double(max); }
};

// 1, 2 or 5 times a power of ten, so that about `count` steps cover `range`.
uint64_t NiceStep(uint64_t range, int count) {
    // raw is the wanted step, at least 1. The smallest of 1, 2, 5 or 10 times its power of ten
    // that reaches raw is chosen. For range 27476 and count 5, raw is 5495.2 and the power is
    // 1000, so 1000, 2000 and 5000 fall short and the step is 10000.
    const double raw = std::max(1.0, double(range) / count);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * power >= raw) return std::max<uint64_t>(1, uint64_t(f * power));
    // This is reached only if floating-point rounding leaves all four candidates just under raw.
    return uint64_t(10 * power);
}

// 27476 as "27,476".
std::string Grouped(uint64_t v) {
    std::string digits = std::to_string(v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits from itself to the
        // end. For "27476", that is before the '4', at i = 2 with 3 digits left.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

class Plot {
  public:
    // The context is created on the surface and declared after it, so it is destroyed first. The
    // page starts white with the normal-weight font selected.
    Plot(int width, int height)
        : width_(width), height_(height),
          surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                   cairo_surface_destroy),
          cr_(cairo_create(surface_.get()), cairo_destroy) {
        cairo_t* cr = cr_.get();
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, kFontSize);
    }

    cairo_t* cr() { return cr_.get(); }
    void Colour(const struct Colour& c) { cairo_set_source_rgb(cr(), c.r, c.g, c.b); }

    double TextWidth(const std::string& text) {
        cairo_text_extents_t e;
        cairo_text_extents(cr(), text.c_str(), &e);
        // The advance is used as the width, so alignment includes the glyphs' trailing spacing.
        return e.x_advance;
    }
    // `align` 0 puts x at the text's left, 0.5 at its middle, 1 at its right; y is the
    // middle of a line of capitals.
    void Text(double x, double y, const std::string& text, double align = 0) {
        cairo_font_extents_t f;
        cairo_font_extents(cr(), &f);
        // Shifting down by 0.36 of the font's ascent puts y near the middle of capital letters
        // rather than on the baseline.
        cairo_move_to(cr(), x - align * TextWidth(text), y + f.ascent * 0.36);
        cairo_show_text(cr(), text.c_str());
        // Clearing the path stops the current point left by show_text from joining a later line.
        cairo_new_path(cr());
    }
    void UpwardText(double x, double y, const std::string& text) {
        cairo_save(cr());
        cairo_translate(cr(), x, y);
        // The -90° rotation makes the text read bottom to top, centred on (x, y).
        cairo_rotate(cr(), -std::numbers::pi / 2);
        Text(0, 0, text, 0.5);
        cairo_restore(cr());
    }
    void Line(double x0, double y0, double x1, double y1, double width) {
        cairo_new_path(cr()); // text leaves a current point that would join in
        cairo_set_line_width(cr(), width);
        cairo_move_to(cr(), x0, y0);
        cairo_line_to(cr(), x1, y1);
        cairo_stroke(cr());
    }

    // The picture as 8-bit red, green, blue.
    std::vector<uint8_t> Rgb() {
        cairo_surface_flush(surface_.get());
        const uint8_t* data = cairo_image_surface_get_data(surface_.get());
        const int stride = cairo_image_surface_get_stride(surface_.get());
        std::vector<uint8_t> rgb;
        rgb.reserve(size_t(width_) * height_ * 3);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                uint32_t p;
                // RGB24 keeps each pixel as a native-order 32-bit word with red in bits 16–23 and
                // the top byte unused, hence the word copy and shifts. Rows start at multiples of
                // stride, which may exceed width * 4.
                std::memcpy(&p, data + ptrdiff_t(y) * stride + x * 4, 4);
                rgb.push_back(uint8_t(p >> 16));
                rgb.push_back(uint8_t(p >> 8));
                rgb.push_back(uint8_t(p));
            }
        return rgb;
    }

  private:
    int width_, height_;
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface_;
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr_;
};

// Grid lines and value labels on the left, the axis title upright beside them, frame
// numbers under the panel.
void Axes(Plot& p, const Panel& panel, const std::string& title, size_t frames, bool frameLabels) {
    cairo_t* cr = p.cr();
    const uint64_t step = NiceStep(panel.max, kSteps);
    // A panel of no height is a frame axis alone.
    for (uint64_t v = 0; v <= panel.max && panel.bottom > panel.top; v += step) {
        p.Colour(v ? kGrid : kInk);
        // Rounding and adding 0.5 centres the 1-pixel line on a pixel row, so it is not smeared
        // over two rows.
        p.Line(panel.left, std::round(panel.Y(double(v))) + 0.5, panel.right,
               std::round(panel.Y(double(v))) + 0.5, 1);
        p.Colour(kInk);
        p.Text(panel.left - 6, panel.Y(double(v)), Grouped(v), 1);
    }
    p.Colour(kInk);
    p.Line(panel.left - 0.5, panel.top, panel.left - 0.5, panel.bottom, 1);
    p.UpwardText(16, (panel.top + panel.bottom) / 2, title);
    // About 8 frame ticks, each at the centre of its column. With 0 frames, a count of 1 keeps
    // NiceStep and the width finite, and no tick is drawn.
    const uint64_t frameStep = NiceStep(std::max<size_t>(frames, 1), 8);
    const double width = (panel.right - panel.left) / double(std::max<size_t>(frames, 1));
    for (uint64_t f = 0; f < frames; f += frameStep) {
        const double x = panel.left + (double(f) + 0.5) * width;
        p.Line(x, panel.bottom, x, panel.bottom + 4, 1);
        if (frameLabels) p.Text(x, panel.bottom + 14, std::to_string(f), 0.5);
    }
    cairo_new_path(cr);
}

enum class Mark { Box, Line, Dashed, Dot, Ring };

void MarkAt(Plot& p, Mark mark, double x, double y) {
    cairo_t* cr = p.cr();
    cairo_new_path(cr);
    switch (mark) {
    case Mark::Box:
        cairo_rectangle(cr, x - 6, y - 5, 12, 10);
        cairo_fill(cr);
        break;
    case Mark::Line:
        p.Line(x - 10, y, x + 10, y, 2);
        break;
    case Mark::Dashed: {
        const double dash[] = {5, 3};
        // The dash is set for this one stroke and then cleared, or every later line would be
        // dashed.
        cairo_set_dash(cr, dash, 2, 0);
        p.Line(x - 10, y, x + 10, y, 1.5);
        cairo_set_dash(cr, nullptr, 0, 0);
        break;
    }
    case Mark::Dot:
        cairo_arc(cr, x, y, 4.5, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        break;
    case Mark::Ring:
        cairo_set_line_width(cr, 2);
        cairo_arc(cr, x, y, 6, 0, 2 * std::numbers::pi);
        cairo_stroke(cr);
        break;
    }
}

struct LegendEntry {
    Mark mark;
    struct Colour colour;
    std::string text;
};

// Entries side by side from `left`, wrapping at `right`; returns the bottom of the legend.
double Legend(Plot& p, const std::vector<LegendEntry>& entries, double left, double right,
              double top) {
    constexpr double kRow = 18, kGap = 22, kMarkWidth = 26;
    double x = left, y = top + kRow / 2;
    for (const LegendEntry& e : entries) {
        const double width = kMarkWidth + p.TextWidth(e.text);
        // An entry wraps only when it is not first on its row, so an entry wider than the row
        // still gets drawn.
        if (x > left && x + width > right) {
            x = left;
            y += kRow;
        }
        p.Colour(e.colour);
        MarkAt(p, e.mark, x + 10, y);
        p.Colour(kInk);
        p.Text(x + kMarkWidth, y, e.text);
        x += width + kGap;
    }
    return y + kRow / 2;
}

} // namespace

void WriteRatePlot(const VideoSummary& s, const std::string& path) {
    Plot p(kPlotWidth, kPlotHeight);
    cairo_t* cr = p.cr();
    const size_t n = s.frameSizes.size();
    // A frame period of 0 means an untimed video: the legend has only the frame-size entry and the
    // lower panel holds no rates.
    const bool timed = s.framePeriod != 0;
    // Adding 0.5 before truncating rounds the average to the nearest byte.
    const uint64_t average = uint64_t(s.averageRate + 0.5);

    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, kTitleSize);
    p.Colour(kInk);
    p.Text(kLeft, 20, std::filesystem::path(s.path).filename().string() + ": data rate");
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);

    std::vector<LegendEntry> legend{{Mark::Box, kBar, "bytes of each frame"}};
    if (timed) {
        legend.push_back({Mark::Line, kWindow,
                          "bytes in one second (" + std::to_string(s.framesPerSecond) +
                              " frames) from each frame"});
        legend.push_back({Mark::Dashed, kAverage, "average " + Grouped(average) + " bytes/s"});
        legend.push_back({Mark::Dot, kPeak,
                          "peak second " + Grouped(s.peakSecondBytes) + " bytes from frame " +
                              std::to_string(s.peakSecondFrame)});
        legend.push_back({Mark::Box, kPeakFrames, "its frames"});
        legend.push_back({Mark::Ring, kPlayerPeak,
                          "player's peak second " + Grouped(s.playerPeakBytes) +
                              " bytes from frame " + std::to_string(s.playerPeakFrame) +
                              " (first and last second left out)"});
    }
    const double legendBottom = Legend(p, legend, kLeft, kPlotWidth - kRight, 34);

    // Two panels of equal height share the frame axis; the labels under the lower one
    // and the axis title take the bottom.
    const double top = legendBottom + 14, bottom = kPlotHeight - 46, gap = 34;
    const double height = (bottom - top - gap) / 2;
    Panel frames{top, top + height, kLeft, double(kPlotWidth - kRight)};
    Panel seconds{top + height + gap, bottom, kLeft, double(kPlotWidth - kRight)};
    frames.max = std::max<uint64_t>(1, s.largestFrame);
    for (uint64_t w : s.secondWindows) seconds.max = std::max(seconds.max, w);
    // A file shorter than a second averages more than its one window holds.
    seconds.max = std::max(seconds.max, average);
    // Rounding each panel's max up to a whole step, such as 27476 to 30000 with step 10000, makes
    // Axes draw a labelled line at the top.
    for (Panel* panel : {&frames, &seconds}) {
        const uint64_t step = NiceStep(panel->max, kSteps);
        panel->max = (panel->max + step - 1) / step * step;
    }

    // X(i) is the left edge of frame i's column and X(i + 0.5) its centre, in both panels.
    const double column = (frames.right - frames.left) / double(std::max<size_t>(n, 1));
    auto X = [&](double frame) { return frames.left + frame * column; };

    // The frames of the peak second, shaded behind the bars.
    if (timed && !s.secondWindows.empty()) {
        // The shading starts at the peak frame and is framesPerSecond columns wide, or fewer when
        // the video has fewer frames.
        const double window = double(std::min<size_t>(s.framesPerSecond, n));
        p.Colour(kPeakFrames);
        cairo_rectangle(cr, X(s.peakSecondFrame), frames.top, window * column,
                        frames.bottom - frames.top);
        cairo_fill(cr);
    }
    Axes(p, frames, "bytes per frame", n, false);
    p.Colour(kBar);
    for (size_t i = 0; i < n; ++i) {
        const double y = frames.Y(double(s.frameSizes[i]));
        // Columns wider than 4 pixels leave a 1-pixel gap between bars, and each bar stays at
        // least 1 pixel wide. All bars are filled in one call.
        cairo_rectangle(cr, X(double(i)), y, std::max(1.0, column - (column > 4 ? 1 : 0)),
                        frames.bottom - y);
    }
    cairo_fill(cr);

    p.Colour(kInk);
    p.Text((frames.left + frames.right) / 2, kPlotHeight - 12, "frame", 0.5);
    if (!timed) {
        // No seconds to count: the lower panel holds only the frame numbers and why.
        Axes(p, Panel{seconds.bottom, seconds.bottom, seconds.left, seconds.right}, "", n, true);
        p.Text((seconds.left + seconds.right) / 2, (seconds.top + seconds.bottom) / 2,
               "untimed video: frames show as fast as they are decoded, no rate per second", 0.5);
    } else {
        Axes(p, seconds, "bytes per second", n, true);
        cairo_save(cr);
        // The clip covers the lower panel plus 8 pixels above it, so marks at the top value are
        // not cut off.
        cairo_rectangle(cr, seconds.left, seconds.top - 8, seconds.right - seconds.left,
                        seconds.bottom - seconds.top + 8);
        cairo_clip(cr);
        p.Colour(kAverage);
        const double dash[] = {5, 3};
        cairo_set_dash(cr, dash, 2, 0);
        p.Line(seconds.left, seconds.Y(double(average)), seconds.right, seconds.Y(double(average)),
               1.5);
        cairo_set_dash(cr, nullptr, 0, 0);
        p.Colour(kWindow);
        cairo_set_line_width(cr, 1.5);
        // Line left an empty path, so the first line_to acts as a move_to. Window i is plotted at
        // the centre of frame i.
        for (size_t i = 0; i < s.secondWindows.size(); ++i)
            cairo_line_to(cr, X(double(i) + 0.5), seconds.Y(double(s.secondWindows[i])));
        // A single window gives one point, so a second point at the last frame's centre turns it
        // into a visible level line.
        if (s.secondWindows.size() == 1) // one window: a level line over all its frames
            cairo_line_to(cr, X(double(n) - 0.5), seconds.Y(double(s.secondWindows[0])));
        cairo_stroke(cr);
        p.Colour(kPlayerPeak);
        // The ring is drawn before the dot, so when both peaks fall on one frame the dot shows
        // inside the ring.
        MarkAt(p, Mark::Ring, X(s.playerPeakFrame + 0.5), seconds.Y(double(s.playerPeakBytes)));
        p.Colour(kPeak);
        MarkAt(p, Mark::Dot, X(s.peakSecondFrame + 0.5), seconds.Y(double(s.peakSecondBytes)));
        cairo_restore(cr);
    }
    WriteRgbPng(path, kPlotWidth, kPlotHeight, p.Rgb());
}

} // namespace korva::tools
