// Display tests run on the headless screen with a virtual clock: each test chooses the
// screen it wants, and the display is closed and the key queue emptied after it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/korva_display.h"
#include "platform/headless/screen.h"
#include "platform/window.h"

namespace korva::test {

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override { UseScreen(platform::PixelFormat::Xrgb8888); }
    void TearDown() override;
    // A fresh headless desktop; what was open before is closed.
    void UseScreen(platform::PixelFormat format, platform::HeadlessScreenOptions options = {});
    platform::PixelFormat format_ = platform::PixelFormat::Xrgb8888;
};

// What the client area should show for a windowed buffer: its picture through its Palette,
// stretched nearest-neighbour to the display size, in the colours the screen can show.
platform::Image ExpectedPicture(const KorvaDisplayBuffer* b, platform::PixelFormat screen);
// The colour index `i` of the buffer's Palette shows as on this screen.
platform::Rgb Shown(const KorvaDisplayBuffer* b, uint32_t index, platform::PixelFormat screen);
// Picture pixel (x, y) of the buffer, row 0 at the top whatever the row order.
uint8_t PixelAt(const KorvaDisplayBuffer* b, uint32_t x, uint32_t y);
void SetPixel(KorvaDisplayBuffer* b, uint32_t x, uint32_t y, uint8_t colour);
// Counts the pixels where two pictures differ; both must be the same size.
size_t Differences(const platform::Image& a, const platform::Image& b);
platform::Rgb At(const platform::Image& image, uint32_t x, uint32_t y);
// A palette of 256 distinct colours, red, green, blue.
std::vector<uint8_t> DistinctPalette(uint8_t seed = 0);
// Takes every waiting key code.
std::vector<uint8_t> TakeKeys();

} // namespace korva::test
