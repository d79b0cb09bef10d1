// Other programs and the environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

namespace fs = std::filesystem;
using test::RunScript;
using test::ScriptFolder;

TEST(Programs, EnvironmentNamesAreUpperCase) {
    ::setenv("KORVANE_TEST_VALUE", "from outside", 1);
    ::unsetenv("KORVANE_TEST_SET");
    auto outcome = RunScript("ENVGET LOWER 'korvane_test_value'\nENVGET MISSING 'korvane_none'\n"
                             "ENVSET 'korvane_test_set' 'made'\nENVGET BACK 'KORVANE_TEST_SET'\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("LOWER"), "from outside");
    EXPECT_EQ(VarGet("MISSING"), "");
    EXPECT_EQ(VarGet("BACK"), "made");
    ASSERT_NE(std::getenv("KORVANE_TEST_SET"), nullptr);
    EXPECT_STREQ(std::getenv("KORVANE_TEST_SET"), "made");
    // An empty value removes the variable; a name with "=" in it is ignored.
    outcome = RunScript("ENVSET 'korvane_test_set' ''\nENVSET 'A=B' 'x'\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(std::getenv("KORVANE_TEST_SET"), nullptr);
    EXPECT_EQ(std::getenv("A"), nullptr);
    ::unsetenv("KORVANE_TEST_VALUE");
}

TEST(Programs, ExecuteStartsWithoutWaiting) {
    const fs::path marker = fs::path(ScriptFolder()) / "started.txt";
    fs::remove(marker);
    const auto outcome = RunScript("EXECUTE OK 'sleep 0.2; touch started.txt'\n"
                                   "FILEEXISTS ATONCE 'started.txt'\n"
                                   "EXECUTE MISSING 'no-such-program-here --flag'\n"
                                   "EXECUTE NOPATH '/no/such/program'\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_GT(ToNumber(VarGet("OK")), 31);
    EXPECT_EQ(VarGet("ATONCE"), "0"); // the script went on before the program ended
    EXPECT_EQ(VarGet("MISSING"), "2");
    EXPECT_EQ(VarGet("NOPATH"), "2");
    // The program runs on by itself, in the folder the script was in.
    for (int i = 0; i < 100 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(marker));
    fs::remove(marker);
}

} // namespace
} // namespace korva::script
