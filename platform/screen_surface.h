// An emulated screen: pixels in the screen's own format and, for 8-bit screens, the system
// palette with its reserved colours. Both window implementations keep one: headless as the
// whole desktop, SDL as the window's client area that it shows through a texture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace korva::platform {

class ScreenSurface {
  public:
    // reservedColours is halved between the two ends of the palette (at most 20 in all).
    void Reset(PixelFormat format, uint32_t width, uint32_t height, uint32_t reservedColours,
               bool noStatic);
    // A new size with the same format and palette, filled with the background.
    void Resize(uint32_t width, uint32_t height);

    PixelFormat format() const { return format_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    int32_t pitch() const { return int32_t(pitch_); }
    uint8_t* data() {
        Settle();
        return pixels_.data();
    }
    uint8_t* At(int32_t x, int32_t y) {
        Settle();
        return pixels_.data() + size_t(y) * pitch_ + size_t(x) * BytesPerPixel(format_);
    }
    Rect Bounds() const { return {0, 0, int32_t(width_), int32_t(height_)}; }

    uint32_t reservedColours() const { return reservedCount_; }
    bool noStatic() const { return noStatic_; }
    const std::array<Rgb, 256>& palette() const { return palette_; }
    bool Reserved(uint32_t index) const { return reserved_[index]; }
    // Sets system entries as another program would; returns how many changed.
    uint32_t SetPaletteEntries(uint32_t first, uint32_t count, const Rgb* colours);
    void Flush();
    uint32_t Realize(const LogicalPalette& palette, bool foreground, ColourMap& map);

    // The pixel value of a colour on a true-colour screen, and the colour a pixel shows.
    uint32_t Pack(Rgb colour) const;
    Rgb Shown(const uint8_t* pixel) const;
    uint32_t Background() const;

    void Fill(const Rect& area, uint32_t pixel);
    // Copies `area` as 0x00RRGGBB words, `outPitch` words a row.
    void ToXrgb(const Rect& area, uint32_t* out, size_t outPitch) const;
    Image Capture(const Rect& area) const;

    // Pictures drawn through a colour map may be kept as their indexes and turned into
    // pixels only when somebody reads the pixels or the map changes: a screen that nobody
    // watches (headless) then presents at the cost of copying indexes. Off by default.
    void KeepIndexes(bool keep);
    // Where the indexes of `area` (inside Bounds) drawn through `map` go, IndexPitch()
    // bytes a row; null when they are not kept, and the pixels are to be drawn at once.
    uint8_t* IndexesFor(const Rect& area, const ColourMap& map);
    uint32_t IndexPitch() const { return width_; }
    // Direct writes between Lock and Unlock: nothing is kept as indexes meanwhile.
    uint8_t* Lock();
    void Unlock() { locked_ = false; }

    // Changed since the last TakeDirty.
    void MarkDirty(const Rect& area);
    Rect TakeDirty();

  private:
    // Turns the kept indexes into pixels. Reading pixels does not change what the screen
    // shows, so the const readers may do it too: hence the mutable members.
    void Settle() const {
        if (!kept_.empty()) SettleKept();
    }
    void SettleKept() const;

    PixelFormat format_ = PixelFormat::Xrgb8888;
    uint32_t width_ = 0, height_ = 0, pitch_ = 0;
    mutable std::vector<uint8_t> pixels_;
    bool keepIndexes_ = false, locked_ = false;
    mutable std::vector<Rect> kept_; // areas whose pixels are still indexes
    std::vector<uint8_t> indexes_;   // width_ x height_, valid inside kept_ only
    std::array<uint32_t, 256> keptMap_{};
    std::array<Rgb, 256> palette_{};
    std::array<bool, 256> reserved_{};
    uint32_t reservedCount_ = 0;
    bool noStatic_ = false;
    Rect dirty_;
    std::vector<uint32_t> wide_; // 16-bit screens: 0x00RRGGBB of every pixel value
};

// Writes one pixel value in the format's bytes.
void StorePixel(uint8_t* at, PixelFormat format, uint32_t pixel);

} // namespace korva::platform
