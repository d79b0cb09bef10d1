// The player's window on a real (virtual) X server: F11 and "f" make it cover the screen
// and back, and a window the user resized shows the picture scaled by a whole number,
// centred, with black around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/wait.h>

#include "tests/tools/temp_folder.h"
#include "tools/common/frame_walker.h"
#include "tools/common/png_file.h"

namespace korva {
namespace {

// Every frame of a video as red, green, blue through its palette.
std::vector<std::vector<uint8_t>> FramesAsShown(const std::string& path) {
    std::vector<std::vector<uint8_t>> frames;
    tools::FrameWalker walker(path, 0);
    while (walker.next()) {
        std::vector<uint8_t> rgb;
        for (uint8_t index : walker.picture())
            for (int c = 0; c < 3; ++c) rgb.push_back(walker.palette()[index * 3 + c]);
        frames.push_back(std::move(rgb));
    }
    return frames;
}

TEST(PlayerWindow, KeysCoverTheScreenAndAResizedWindowScalesTheVideoByWholeNumbers) {
    test::TempFolder out;
    const std::string command = std::string(XVFB_PLAYER_WINDOW) + " " + KORVAPLAY_PATH + " " +
                                KORVA_DEMO_PATH + " " + out.path().string();
    const int raw = std::system(command.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (status == 77) GTEST_SKIP() << "no virtual X server here";
    ASSERT_EQ(status, 0);

    // The window's size after each step: F11, F11, f, f, then resized by the user. The
    // screen of the virtual server is 1024x768, the demo 320x200.
    std::ifstream list(out / "sizes.txt");
    std::vector<std::string> steps;
    for (std::string step, size; list >> step >> size;) steps.push_back(step + " " + size);
    EXPECT_EQ(steps, (std::vector<std::string>{"start 320x200", "F11 1024x768", "F11 320x200",
                                               "f 1024x768", "f 320x200", "resized 700x500"}));

    // 700x500 holds the 320x200 picture twice over: 640x400 at 30, 50.
    const tools::PngPicture shot = tools::ReadPng(out / "shot.png");
    ASSERT_EQ(shot.width, 700u);
    ASSERT_EQ(shot.height, 500u);
    constexpr uint32_t kX = 30, kY = 50, kScale = 2, kW = 320, kH = 200;
    size_t lit = 0, outside = 0;
    for (uint32_t y = 0; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x) {
            const bool inside = x >= kX && x < kX + kW * kScale && y >= kY && y < kY + kH * kScale;
            const uint8_t* p = &shot.pixels[(size_t(y) * shot.width + x) * 3];
            if (!inside && (p[0] | p[1] | p[2])) ++outside;
            if (inside && (p[0] | p[1] | p[2])) ++lit;
        }
    EXPECT_EQ(outside, 0u) << "black around the picture";
    EXPECT_GT(lit, size_t(kW * kH)) << "the picture is there";
    // The picture is one of the video's frames, each pixel a 2x2 square.
    std::vector<uint8_t> shrunk;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](uint32_t dx, uint32_t dy) {
                    return shot
                        .pixels[(size_t(kY + y * kScale + dy) * shot.width + kX + x * kScale + dx) *
                                    3 +
                                c];
                };
                ASSERT_TRUE(at(0, 0) == at(1, 0) && at(0, 0) == at(0, 1) && at(0, 0) == at(1, 1))
                    << "pixel " << x << ", " << y << " is not a whole square";
                shrunk.push_back(at(0, 0));
            }
    const auto frames = FramesAsShown(KORVA_DEMO_PATH);
    EXPECT_NE(std::find(frames.begin(), frames.end(), shrunk), frames.end());
}

} // namespace
} // namespace korva
