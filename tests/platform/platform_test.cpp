/*
 * Tests three platform services: the aligned allocator, the profile reader that looks for
 * korvane.ini under XDG_CONFIG_HOME and lets KORVANE_DEBUG override the Debug key, and the
 * millisecond clock in virtual and real modes. Before each profile test, the Profile fixture
 * points XDG_CONFIG_HOME at a fresh temporary directory named after the process id. Afterwards it
 * clears both variables and deletes the directory, so no test sees the user's settings or another
 * test's file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/settings.h"

namespace korva::platform {
namespace {

TEST(KorvaAlloc, BlocksAreAlignedAndAbsurdSizesGiveNull) {
    EXPECT_EQ(KorvaAlloc(0), nullptr);
    EXPECT_EQ(KorvaAlloc(0xFFFFFFFFu), nullptr);
    for (uint32_t size : {1u, 3u, 16u, 17u, 4096u, 100000u}) {
        auto* p = static_cast<uint8_t*>(KorvaAlloc(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_GE(p[-1], 1);
        EXPECT_LE(p[-1], 16);
        p[size - 1] = 0xAB; // the whole block is usable
        KorvaFree(p);
    }
    KorvaFree(nullptr);
}

class Profile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("korvane-profile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        unsetenv("KORVANE_DEBUG");
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("KORVANE_DEBUG");
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::string& text) { std::ofstream(dir_ / "korvane.ini") << text; }
    std::filesystem::path dir_;
};

TEST_F(Profile, ReadsTheKeyOfItsSectionOnly) {
    // Before Write no file exists yet, so the default comes back.
    EXPECT_EQ(ProfileInt("Korvane", "Debug", 7), 7);
    // Section and key names match regardless of case, spaces around the key and value are trimmed,
    // the ';' line is skipped, and [Other]'s Debug is ignored. 257 shows the value is not cut to a
    // byte, and "x" is no number, so Level falls back to 3.
    Write("[Other]\nDebug=5\n\n[korvane]\n; comment\n debug = 257 \nLevel=x\n");
    EXPECT_EQ(ProfileInt("Korvane", "Debug", 0), 257);
    EXPECT_EQ(ProfileInt("Korvane", "Level", 3), 3);
    EXPECT_EQ(ProfileInt("Korvane", "Missing", 4), 4);
    EXPECT_EQ(ProfilePath(), (dir_ / "korvane.ini").string());
}

TEST_F(Profile, EnvironmentOverridesTheFile) {
    Write("[Korvane]\nDebug=1\n");
    setenv("KORVANE_DEBUG", "2", 1);
    EXPECT_EQ(ProfileInt("Korvane", "Debug", 0), 2);
}

TEST(Clock, VirtualClockMovesOnlyWhenAskedAndWraps) {
    // Starting 16 ms before the 32-bit wrap, a virtual Sleep moves the clock instead of waiting:
    // 0xFFFFFFF0 + 0x20 wraps to 0x10.
    UseVirtualClock(0xFFFFFFF0u);
    EXPECT_EQ(Milliseconds(), 0xFFFFFFF0u);
    Sleep(0x20);
    EXPECT_EQ(Milliseconds(), 0x10u);
    AdvanceClock(5);
    EXPECT_EQ(Milliseconds(), 0x15u);
    UseRealClock();
    const uint32_t a = Milliseconds();
    Sleep(2);
    // Unsigned subtraction keeps the elapsed time right even if the real clock wraps in between.
    EXPECT_GE(Milliseconds() - a, 2u);
}

} // namespace
} // namespace korva::platform
