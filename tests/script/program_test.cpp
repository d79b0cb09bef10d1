// Program entry: the command line, the exit status, and the built korvascript program.
#include <gtest/gtest.h>

#include "script/interpreter.h"
#include "script_fixture.h"
#include "tests/support/programs.h"

namespace korva::script {
namespace {

using test::RunLine;
using test::ScriptFolder;
using test::WriteScriptFile;

// RAN shows which script ran, or "" when none did. For a successful run, rest is the text that
// follows the script's name. Status 2 marks an unknown switch and 1 a script that cannot be
// opened.
TEST(Program, CommandLines) {
    WriteScriptFile("args.ss", "VARSET RAN 1\n");
    WriteScriptFile("with blank.ss", "VARSET RAN 2\n");
    struct Case {
        std::string line;
        int status;
        const char* ran;
        std::string rest; // the script's own command line
    } cases[] = {
        {"args", 0, "1", ""},
        {"args.ss one two", 0, "1", "one two"},
        {"\"with blank.ss\" x", 0, "2", "x"},
        {ScriptFolder() + "/args.ss", 0, "1", ""}, // an absolute path
        {"./args a/b " + ScriptFolder(), 0, "1", "a/b " + ScriptFolder()},
        {"/# args", 0, "1", ""}, // host switch, ignored
        {"/#1234 args.ss x", 0, "1", "x"},
        {"args /P", 2, "", ""}, // an old switch: syntax box
        {"/X", 2, "", ""},
        {"missing", 1, "", ""},
    };
    for (const Case& c : cases) {
        const auto outcome = RunLine(c.line);
        EXPECT_EQ(outcome.status, c.status) << c.line << outcome.report;
        EXPECT_EQ(VarGet("RAN"), c.ran) << c.line;
        // Only successful runs have a script command line worth comparing.
        if (c.status == 0) {
            EXPECT_EQ(ScriptCommandLine(), c.rest) << c.line;
        }
    }
}

// The report names the file with ".ss" added to the name given, and lacks the location line that
// errors inside a script carry.
TEST(Program, MissingScriptReportHasNoLocation) {
    const auto outcome = RunLine("missing x");
    EXPECT_EQ(outcome.report, " Error opening:\r\n    missing.ss\r\n");
}

// autoexec.ss is removed first, so the empty line gives status 2. A line of only spaces counts as
// no name and runs autoexec.ss. It is removed again so later runs see status 2.
TEST(Program, AutoexecRunsWhenNoNameIsGiven) {
    std::remove((ScriptFolder() + "/autoexec.ss").c_str());
    EXPECT_EQ(RunLine("").status, 2);
    WriteScriptFile("autoexec.ss", "VARSET AUTO 1\n");
    EXPECT_EQ(RunLine("  ").status, 0);
    EXPECT_EQ(VarGet("AUTO"), "1");
    std::remove((ScriptFolder() + "/autoexec.ss").c_str());
}

// Of the 300 characters after the name, only the first 127 are kept as the script's command line.
TEST(Program, LongCommandLineIsKeptTo127Characters) {
    WriteScriptFile("args.ss", "VARSET RAN 1\n");
    const auto outcome = RunLine("args " + std::string(300, 'z'));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(ScriptCommandLine(), std::string(127, 'z'));
}

// RunProgram runs the built binary through a shell after changing into the script folder, so bare
// script names resolve there.
korva::test::ProgramRun RunProgram(const std::string& arguments) {
    return korva::test::RunHeadless("cd " + ScriptFolder() + " && " KORVASCRIPT_PATH " " +
                                    arguments);
}

// The built program gives the same statuses as RunLine: 0 when the script ends, 1 for an error
// inside the script (VARSET with an extra parameter) or a missing file, and 2 for an unknown
// switch. --version must print exactly the program name and KORVA_VERSION.
TEST(Program, BuiltProgramExitStatus) {
    WriteScriptFile("good.ss", "VARSET A 1\nDELAY 1\n");
    WriteScriptFile("bad.ss", "VARSET A 1 2\n");
    EXPECT_EQ(RunProgram(ScriptFolder() + "/good.ss").status, 0);
    EXPECT_EQ(RunProgram("good").status, 0);
    EXPECT_EQ(RunProgram("bad").status, 1);
    EXPECT_EQ(RunProgram("nothing-here").status, 1);
    EXPECT_EQ(RunProgram("/Z").status, 2);
    const korva::test::ProgramRun version = RunProgram("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "korvascript " KORVA_VERSION "\n");
    const korva::test::ProgramRun help = RunProgram("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: korvascript"), std::string::npos);
}

} // namespace
} // namespace korva::script
