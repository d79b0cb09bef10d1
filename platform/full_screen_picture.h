// What the full-screen presenter shows: a 320x240 or 320x200 mode of 8-bit pixels with its
// own 256 colours. In a 320x200 mode the mode's pixels are the "video memory" that a
// program may write straight into.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace korva::platform {

class FullScreenPicture {
  public:
    void Begin(uint32_t width, uint32_t height);
    void End();
    bool on() const { return on_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    void SetPalette(const std::array<Rgb, 256>& colours) { palette_ = colours; }
    // Copies the picture centred into the mode, cut to it.
    void Draw(const Picture& picture);
    uint8_t* VideoMemory();
    // The mode was left and set again: what it showed is gone.
    void Lose();

    void ToXrgb(uint32_t* out) const; // width x height words
    Image Capture() const;

  private:
    bool on_ = false;
    uint32_t width_ = 0, height_ = 0;
    std::array<Rgb, 256> palette_{};
    std::vector<uint8_t> pixels_;
};

} // namespace korva::platform
