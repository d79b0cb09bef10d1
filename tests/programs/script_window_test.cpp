// A script's drawing in a real SDL window on a virtual X server looks as it does headless.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "tests/support/programs.h"
#include "tests/tools/temp_folder.h"
#include "tools/common/png_file.h"

namespace korva {
namespace {

TEST(ScriptWindow, DrawingShowsInARealWindowAsOnTheHeadlessScreen) {
    test::TempFolder out;
    // The headless run with the virtual clock writes the screenshot that the window's picture must
    // match.
    const test::ProgramRun headless = test::RunHeadless(
        std::string("cd ") + SCRIPT_TEST_FOLDER + " && " + KORVASCRIPT_PATH +
        " --virtual-clock --screenshot " + (out / "headless.png") + " drawing.ss");
    ASSERT_EQ(headless.status, 0);

    const std::string command = std::string(XVFB_DRAWING) + " " + KORVASCRIPT_PATH + " " +
                                SCRIPT_TEST_FOLDER + "/drawing.ss " + out.path().string();
    // XVFB_DRAWING runs the script in a window on a virtual X server and saves window.png into the
    // folder. Status 77 means no such server can be started, so the test is skipped.
    const int raw = std::system(command.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (status == 77) GTEST_SKIP() << "no virtual X server here";
    ASSERT_EQ(status, 0);

    const tools::PngPicture expected = tools::ReadPng(out / "headless.png");
    const tools::PngPicture shown = tools::ReadPng(out / "window.png");
    // Sizes are checked first so the pixel loop reads inside both pictures.
    ASSERT_EQ(expected.width, 160u);
    ASSERT_EQ(expected.height, 120u);
    ASSERT_EQ(shown.width, expected.width);
    ASSERT_EQ(shown.height, expected.height);
    size_t differ = 0;
    // Pixels are compared three bytes at a time, and those that differ are counted for the failure
    // message.
    for (size_t i = 0; i < shown.pixels.size(); i += 3)
        if (!std::equal(&shown.pixels[i], &shown.pixels[i] + 3, &expected.pixels[i])) ++differ;
    EXPECT_EQ(differ, 0u) << "pixels that differ of " << shown.pixels.size() / 3;
}

} // namespace
} // namespace korva
