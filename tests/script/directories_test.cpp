// The directory commands: the current folder changes only when asked and only to a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

namespace fs = std::filesystem;
using test::RunScript;
using test::ScriptFolder;

// Clear empties the script folder before and after each test; removal errors are collected in ec
// and ignored, so one stuck entry does not fail the test.
class DirectoriesTest : public ::testing::Test {
  protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(ScriptFolder())) fs::remove_all(e.path(), ec);
    }
};

TEST_F(DirectoriesTest, ChangeAndExistKeepTheCurrentFolderOnFailure) {
    // The script below asks for 'sub\deeper' and 'SUB', so a result of 1 shows that names match
    // regardless of case and that a backslash works as a separator.
    fs::create_directories(fs::path(ScriptFolder()) / "Sub" / "Deeper");
    const auto outcome = RunScript(
        "DIRCURRENT START\nDIREXISTS ROOT 'C:\\'\nDIRCURRENT AFTERROOT\n"
        "DIREXISTS SUB 'sub\\deeper'\nDIREXISTS FILE 'test.ss'\nDIRCHANGE MISSING 'nowhere'\n"
        "DIRCURRENT AFTERMISSING\nDIRCHANGE TOFILE 'test.ss'\nDIRCHANGE CHANGED 'SUB'\n"
        "DIRCURRENT NOW\nDIRCHANGE UP '..'\nDIRCURRENT BACK\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    const std::string start = VarGet("START");
    EXPECT_EQ(start, ScriptFolder());
    EXPECT_EQ(VarGet("ROOT"), "1");
    EXPECT_EQ(VarGet("AFTERROOT"), start);
    EXPECT_EQ(VarGet("SUB"), "1");
    // DIREXISTS gives 0 for a path that is a file, and DIRCHANGE to a file (TOFILE) also gives 0
    // and leaves the folder unchanged.
    EXPECT_EQ(VarGet("FILE"), "0");
    EXPECT_EQ(VarGet("MISSING"), "0");
    EXPECT_EQ(VarGet("AFTERMISSING"), start);
    EXPECT_EQ(VarGet("TOFILE"), "0");
    EXPECT_EQ(VarGet("CHANGED"), "1");
    // The new current folder uses the name as it is on disk, "Sub", not the 'SUB' the script
    // wrote.
    EXPECT_EQ(VarGet("NOW"), start + "/Sub");
    EXPECT_EQ(VarGet("UP"), "1");
    EXPECT_EQ(VarGet("BACK"), start);
}

TEST_F(DirectoriesTest, MakeAndRemove) {
    const fs::path folder = ScriptFolder();
    fs::create_directories(folder / "Full");
    std::ofstream(folder / "Full" / "kept.txt") << "kept";
    const auto outcome =
        RunScript("DIRMAKE NEW 'new'\nDIRMAKE AGAIN 'NEW'\nDIRMAKE DEEP 'missing\\deep'\n"
                  "DIRREMOVE FULL 'full'\nDIRREMOVE EMPTY 'new'\nDIRREMOVE GONE 'new'\n"
                  "DIRREMOVE FILE 'full\\kept.txt'\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("NEW"), "1");
    // 'NEW' names the folder just made under a different case, so making it again gives 0.
    EXPECT_EQ(VarGet("AGAIN"), "0");
    // Only one level is made: a path whose parent is missing gives 0.
    EXPECT_EQ(VarGet("DEEP"), "0");
    EXPECT_EQ(VarGet("FULL"), "0"); // a folder with files in it stays, with its files
    EXPECT_TRUE(fs::exists(folder / "Full" / "kept.txt"));
    EXPECT_EQ(VarGet("EMPTY"), "1");
    // Removing the same folder a second time gives 0.
    EXPECT_EQ(VarGet("GONE"), "0");
    // DIRREMOVE gives 0 for a file, and the file is left in place.
    EXPECT_EQ(VarGet("FILE"), "0");
    EXPECT_FALSE(fs::exists(folder / "new"));
}

} // namespace
} // namespace korva::script
