// The SYSTEM commands.
#include <sys/utsname.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::RunScript;
using test::ScriptFolder;

// Runs one line with an optional command-line text and returns X. The status check is EXPECT_EQ,
// not ASSERT_EQ, so a failed command is reported and its X is still returned to the caller's
// check.
std::string Result(const std::string& line, std::string_view args = {}) {
    const auto outcome = RunScript(line + "\n", args);
    EXPECT_EQ(outcome.status, 0) << line << "\n" << outcome.report;
    return VarGet("X");
}

TEST(System, FixedAnswersAndNumbers) {
    // The platform name is fixed at "Win32", even though the host offers uname and /proc.
    EXPECT_EQ(Result("SYSTEMPLATFORM X"), "Win32");
    EXPECT_TRUE(IsNumeric(Result("SYSTEMTIMER X")));
    EXPECT_GT(ToNumber(Result("SYSTEMMEMORY X")), 0);

    // The OS version is checked against the first two numbers of the kernel release: "5.15.0"
    // gives major 5 and minor 15, and sscanf has to read both numbers.
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    int major = 0;
    int minor = 0;
    ASSERT_EQ(std::sscanf(name.release, "%d.%d", &major, &minor), 2);
    EXPECT_EQ(Result("SYSTEMOSMAJOR X"), std::to_string(major));
    EXPECT_EQ(Result("SYSTEMOSMINOR X"), std::to_string(minor));

    // A power of two from the screen depth, never more than 2^24.
    const int32_t colours = ToNumber(Result("SYSTEMCOLORS X"));
    EXPECT_GE(colours, 2);
    EXPECT_LE(colours, 1 << 24);
    // Only a power of two gives 0 here: 256 & 255 is 0, but 6 & 5 is 4.
    EXPECT_EQ(colours & (colours - 1), 0) << colours;
}

TEST(System, PathsAreFull) {
    char self[4096];
    // readlink does not end the text with '\0', so the string is built from the returned length n;
    // sizeof - 1 keeps one byte in reserve.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Result("SYSTEMCURRENTEXE X"), std::string(self, static_cast<size_t>(n)));

    char folder[4096];
    ASSERT_NE(realpath(ScriptFolder().c_str(), folder), nullptr);
    // RunScript keeps its script as test.ss in the fixture folder, and realpath turns that folder
    // into the full path the command must report.
    EXPECT_EQ(Result("SYSTEMCURRENTSCRIPT X"), std::string(folder) + "/test.ss");
}

TEST(System, CommandLineIsWhatFollowsTheScriptName) {
    // The text after the script name passes through as given, double space included. Without any
    // arguments the result is "", and 300 characters are cut to 127.
    EXPECT_EQ(Result("SYSTEMCOMMANDLINE X", "one two  three"), "one two  three");
    EXPECT_EQ(Result("SYSTEMCOMMANDLINE X"), "");
    EXPECT_EQ(Result("SYSTEMCOMMANDLINE X", std::string(300, 'a')).size(), 127u);
}

TEST(System, DateTimeFormats) {
    // '^' followed by a letter stands for a date or time field (^Y, ^m, ^d, ^H, ^M give digits).
    // "^^" gives a '%', and text without '^' is copied unchanged.
    EXPECT_TRUE(
        std::regex_match(Result("SYSTEMDATETIME X '^Y-^m-^d'"), std::regex(R"(\d{4}-\d\d-\d\d)")));
    EXPECT_TRUE(
        std::regex_match(Result("SYSTEMDATETIME X 'at ^H:^M'"), std::regex(R"(at \d\d:\d\d)")));
    EXPECT_EQ(Result("SYSTEMDATETIME X '100^^ sure'"), "100% sure");
    EXPECT_EQ(Result("SYSTEMDATETIME X 'plain'"), "plain");
    // A format that gives nothing leaves the variable unset instead of holding stale bytes.
    EXPECT_EQ(Result("SYSTEMDATETIME X ''"), "");
}

TEST(System, DateTimeIsCutToTheLongestValue) {
    std::string format;
    // 250 "^Y" fields would give 1,000 digits, well past kValueMax; the result is cut to exactly
    // that length and still holds only digits.
    for (int i = 0; i < 250; ++i) format += "^Y";
    const std::string x = Result("SYSTEMDATETIME X '" + format + "'");
    EXPECT_EQ(x.size(), kValueMax);
    EXPECT_TRUE(std::regex_match(x, std::regex(R"(\d+)")));
}

TEST(System, SettingsTakeTheirParameters) {
    // With 2 the result is only checked to be 0 or 1. A value of 0 turns the setting off and
    // reports 0. The final 1 turns it back on because later tests depend on it.
    const std::string inUse = Result("SYSTEMUSEMMX X 2");
    EXPECT_TRUE(inUse == "0" || inUse == "1") << inUse;
    EXPECT_EQ(Result("SYSTEMUSEMMX X 0"), "0");
    Result("SYSTEMUSEMMX X 1"); // allowed again for the tests that follow

    const auto resolution = RunScript("SYSTEMDISPLAYRESOLUTION 2\nSYSTEMDISPLAYRESOLUTION 0\n");
    EXPECT_EQ(resolution.status, 0) << resolution.report;

    // SYSTEMUSEDIRECTSOUND takes no parameters and sets the flag that UseDirectSoundFlag reads.
    const auto sound = RunScript("SYSTEMUSEDIRECTSOUND\n");
    EXPECT_EQ(sound.status, 0) << sound.report;
    EXPECT_TRUE(UseDirectSoundFlag());
}

// Missing variables, missing parameters and non-numbers each have their own message. Any parameter
// too many gives "Bad script command:".
TEST(System, ParameterChecks) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"SYSTEMTIMER", "Needed a variable in command:"},
        {"SYSTEMDATETIME X", "Needed a parameter in command:"},
        {"SYSTEMUSEMMX X", "Needed a number in command:"},
        {"SYSTEMDISPLAYRESOLUTION 'big'", "Needed a number in command:"},
        {"SYSTEMUSEDIRECTSOUND 1", "Bad script command:"},
        {"SYSTEMPLATFORM X Y", "Bad script command:"},
    };
    for (const auto& c : cases) {
        const auto outcome = RunScript(std::string(c.line) + "\n");
        EXPECT_NE(outcome.status, 0) << c.line;
        EXPECT_NE(outcome.report.find(c.message), std::string::npos) << c.line << "\n"
                                                                     << outcome.report;
    }
}

} // namespace
} // namespace korva::script
