/*
 * Holds the mode's 8-bit pixels in a buffer of width times height bytes: Begin sizes it and fills
 * it with zeros, and End frees it. Draw copies a picture into it centred and cropped. ToXrgb and
 * Capture turn it into colour through the palette from SetPalette. After End the buffer is empty,
 * so both of those produce nothing.
 */
#include "platform/full_screen_picture.h"

#include <algorithm>
#include <cstring>

namespace korva::platform {

void FullScreenPicture::Begin(uint32_t width, uint32_t height) {
    on_ = true;
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width) * height, 0);
}

void FullScreenPicture::End() {
    on_ = false;
    width_ = height_ = 0;
    pixels_.clear();
}

void FullScreenPicture::Draw(const Picture& picture) {
    // Draw does nothing when the mode is off, there are no pixels, or the pitch is narrower than
    // the width.
    if (!on_ || !picture.pixels || picture.pitch < picture.width) return;
    const uint32_t w = std::min(picture.width, width_), h = std::min(picture.height, height_);
    // A 320x240 picture in a 320x200 mode gives w=320, h=200, x0=y0=0, sx=0 and sy=20, so source
    // rows 20 to 219 are shown. A 160x100 picture lands at x0=80, y0=50.
    const uint32_t x0 = (width_ - w) / 2, y0 = (height_ - h) / 2;
    // A picture larger than the mode shows its middle.
    const uint32_t sx = (picture.width - w) / 2, sy = (picture.height - h) / 2;
    for (uint32_t y = 0; y < h; ++y) {
        // Rows of a bottom-up picture are counted from its last row.
        const uint32_t row = picture.bottomUp ? picture.height - 1 - (sy + y) : sy + y;
        std::memcpy(&pixels_[size_t(y0 + y) * width_ + x0],
                    picture.pixels + size_t(row) * picture.pitch + sx, w);
    }
}

uint8_t* FullScreenPicture::VideoMemory() {
    // Gives null when the mode is off or is not 320x200.
    return on_ && width_ == 320 && height_ == 200 ? pixels_.data() : nullptr;
}

void FullScreenPicture::Lose() {
    std::fill(pixels_.begin(), pixels_.end(), uint8_t{0});
}

void FullScreenPicture::ToXrgb(uint32_t* out) const {
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const Rgb c = palette_[pixels_[i]];
        // Packed as 0x00RRGGBB, with the top byte left zero.
        out[i] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
}

Image FullScreenPicture::Capture() const {
    Image image{width_, height_, {}};
    image.rgb.resize(pixels_.size() * 3);
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const Rgb c = palette_[pixels_[i]];
        image.rgb[3 * i] = c.r;
        image.rgb[3 * i + 1] = c.g;
        image.rgb[3 * i + 2] = c.b;
    }
    return image;
}

} // namespace korva::platform
