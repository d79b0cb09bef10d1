// The built korvaplay as users run it: exit status, the switch area written into a copy
// of the program, and a video appended to the program file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace korva::player {
namespace {

namespace fs = std::filesystem;

// A copy of the player that the test may change.
fs::path CopyOfPlayer(const std::string& name) {
    // The process id in the name keeps test processes running at once from sharing one copy.
    // overwrite_existing lets a copy left under the same name be replaced.
    const fs::path copy = fs::temp_directory_path() / (name + std::to_string(::getpid()));
    fs::copy_file(KORVAPLAY_PATH, copy, fs::copy_options::overwrite_existing);
    // Owner execute is added so that RunHeadless can start the copy.
    fs::permissions(copy, fs::perms::owner_exec, fs::perm_options::add);
    return copy;
}

// Status 0 means help was shown or play ended well. Status 1 means a file could not be played.
// Status 2 means the command line itself was wrong.
TEST(Program, ExitStatusTellsWhatHappened) {
    EXPECT_EQ(test::RunHeadless(std::string(KORVAPLAY_PATH) + " --help").status, 0);
    EXPECT_EQ(test::RunHeadless(std::string(KORVAPLAY_PATH) + " /nonexistent/clip.krv").status, 1);
    // The first plays, the second is missing: playing ends there and the run failed.
    const test::ProgramRun partly =
        test::RunHeadless(std::string(KORVAPLAY_PATH) + " /S /F " + KORVA_DEMO_PATH +
                          " /nonexistent/clip " + KORVA_DEMO_PATH);
    EXPECT_EQ(partly.status, 1);
    // The summary is still printed for what played before the missing file stopped the run.
    EXPECT_NE(partly.out.find("Total frames played: 60"), std::string::npos) << partly.out;
    // No arguments at all counts as a usage error, the same status as the unknown switch on the
    // next line.
    EXPECT_EQ(test::RunHeadless(KORVAPLAY_PATH).status, 2);
    EXPECT_EQ(test::RunHeadless(std::string(KORVAPLAY_PATH) + " clip /Bogus9x").status, 2);
    const test::ProgramRun played =
        test::RunHeadless(std::string(KORVAPLAY_PATH) + " /S /F " + KORVA_DEMO_PATH);
    EXPECT_EQ(played.status, 0);
    EXPECT_NE(played.out.find("Total frames played: 60"), std::string::npos) << played.out;
}

TEST(Program, SwitchAreaInTheProgramFileGivesDefaults) {
    const fs::path copy = CopyOfPlayer("korvaplay-area-");
    auto bytes = test::ReadAll(copy);
    const std::string file(bytes.begin(), bytes.end());
    // The program file holds an area opened by the 8-byte marker SELFPLAY. Switches written into
    // it are used when the copy runs with no arguments.
    const size_t start = file.find("SELFPLAY");
    ASSERT_NE(start, std::string::npos);
    // start + 8 skips the opening marker, and the closing marker must start exactly 208 bytes
    // further on. This pins down the area's size before anything is written.
    ASSERT_EQ(file.compare(start + 8 + 208, 8, "KORVANE!"), 0) << "208 bytes between the markers";
    const std::string text = std::string("/S /F ") + KORVA_DEMO_PATH;
    // Being shorter than the area, the text leaves at least the area's last byte as it was read.
    ASSERT_LT(text.size(), 208u);
    // The text goes over the first bytes of the area with no terminator added. The rest of the
    // area keeps its bytes.
    std::copy(text.begin(), text.end(), bytes.begin() + long(start + 8));
    // The whole file is rewritten in binary mode, so only the area's bytes differ from the copy.
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    // No arguments are given, so the demo plays only if the switches in the area are taken.
    const test::ProgramRun r = test::RunHeadless(copy.string());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Total frames played: 60"), std::string::npos) << r.out;
    fs::remove(copy);
}

TEST(Program, VideoStoredInTheProgramFilePlaysByOffset) {
    const fs::path copy = CopyOfPlayer("korvaplay-offset-");
    // The file's size before the append is where the appended video begins.
    const uint64_t offset = fs::file_size(copy);
    const auto video = test::ReadAll(KORVA_DEMO_PATH);
    std::ofstream(copy, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(video.data()), long(video.size()));
    const test::ProgramRun r =
        test::RunHeadless(copy.string() + " :" + std::to_string(offset) + " /S /F");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Total frames played: 60"), std::string::npos) << r.out;
    // One byte past the start is not a video, so this run fails with status 1.
    EXPECT_EQ(test::RunHeadless(copy.string() + " :" + std::to_string(offset + 1)).status, 1)
        << "not a video there";
    fs::remove(copy);
}

TEST(Program, AFileThatEndsEarlyIsPlayedAsFarAsItGoesAndFails) {
    auto bytes = test::ReadAll(KORVA_DEMO_PATH);
    // The checks below expect the first half of the file to hold frames that play and the rest to
    // be cut off. This guards the size that depends on.
    ASSERT_GT(bytes.size(), 40000u);
    bytes.resize(bytes.size() / 2);
    const test::TempFile cut(bytes);
    const test::ProgramRun r =
        test::RunHeadless("{ " + std::string(KORVAPLAY_PATH) + " /S /F " + cut.path() + " 2>&1; }");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(cut.path() + " ends early: frame "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("of 60 cannot be read"), std::string::npos) << r.out;
    // What could be read was played.
    EXPECT_EQ(r.out.find("Total frames played: 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Total frames played: "), std::string::npos) << r.out;
    // A file that does not open at all is named with the reason.
    const test::ProgramRun missing =
        test::RunHeadless("{ " + std::string(KORVAPLAY_PATH) + " /nonexistent/x.krv 2>&1; }");
    // A file that cannot be opened also fails with status 1, and the message names the file.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("/nonexistent/x.krv: no such file"), std::string::npos)
        << missing.out;
}

} // namespace
} // namespace korva::player
