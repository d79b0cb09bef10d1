// Running records: continuations, leftover text, the trace, the report and handle checks.
#include <gtest/gtest.h>

#include "script/interpreter.h"
#include "script/state.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::RunScript;

// ';' starts another command on the same line, and '#' makes the rest of the line a comment. An
// empty command between two semicolons, leftover text after a command, or an unknown word stops
// the script with status 1, after the commands before it have run.
TEST(Dispatch, ContinuationsAndComments) {
    struct Case {
        const char* script;
        int status;
        const char* a;
        const char* b;
    } cases[] = {
        {"VARSET A 1; VARSET B 2 # note\n", 0, "1", "2"},
        {"VARSET A 1;\n", 0, "1", ""},
        {"VARSET A 1 ;VARSET B 2;VARSET A 3\n", 0, "3", "2"},
        {"VARSET A 1 # VARSET B 2\n", 0, "1", ""},
        {"VARSET A 1;# VARSET B 2\n", 0, "1", ""},
        {"VARSET A 1; ; VARSET B 2\n", 1, "1", ""}, // ";" is no command
        {"VARSET A 1 2\n", 1, "1", ""},             // leftover text after the set
        {"VARSET A 1; NOSUCH 2\n", 1, "1", ""},
    };
    for (const Case& c : cases) {
        const auto outcome = RunScript(c.script);
        EXPECT_EQ(outcome.status, c.status) << c.script << outcome.report;
        EXPECT_EQ(VarGet("A"), c.a) << c.script;
        EXPECT_EQ(VarGet("B"), c.b) << c.script;
    }
}

// Across its passes, INTERPRET accepts a lower-case command name and a comma between the variable
// and the value. "VARSET,C 5" fails, which ends the script with status 1 and leaves C empty.
TEST(Dispatch, OneLineRunsDifferentContinuationsInTurn) {
    // The same record gives a new continuation text on every pass; each must run as written.
    const auto outcome = RunScript("VARSET N 0\n"
                                   ":loop\n"
                                   "COMPUTE N = N + 1\n"
                                   "IF N = 1 VARSET CMD 'compute A = 1 + 2'\n"
                                   "IF N = 2 VARSET CMD '  VARSET B , 4'\n"
                                   "IF N = 3 VARSET CMD 'VARSET,C 5'\n"
                                   "INTERPRET CMD\n"
                                   "IF N < 3 GOTO 'loop'; VARSET Z 1\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(VarGet("A"), "3");
    EXPECT_EQ(VarGet("B"), "4");
    EXPECT_EQ(VarGet("C"), "");
    EXPECT_EQ(VarGet("Z"), "1"); // the rest of the line runs after the jump is made
    EXPECT_NE(outcome.report.find("VARSET,C 5"), std::string::npos) << outcome.report;
}

// In a report, a known command name is shown in upper case, while an unknown one is shown as typed
// with its trailing spaces cut. After a ';', only the failing command is quoted.
TEST(Dispatch, ReportsQuoteTheCommandAsRun) {
    struct Case {
        const char* script;
        const char* report;
    } cases[] = {
        {"varset A 1 2\n", " Bad script command:\r\n    VARSET A 1 2\r\n"},
        {"VARSET A 1; nosuch  x \n", " Bad script command:\r\n    nosuch  x\r\n"},
        {"VARSET A 1; VARSET 'B' 2\n", " Needed a variable in command:\r\n    VARSET 'B' 2\r\n"},
        {"GOTO 'a' 'b'\n:a\n", " Bad script command:\r\n    GOTO 'a' 'b'\r\n"},
        {"VARSET A\n", " Needed a parameter in command:\r\n    VARSET A\r\n"},
        {"GOTO ''\n", " Needed a non-empty parameter in command:\r\n    GOTO ''\r\n"},
        {"DELAY 'x'\n", " Needed a number in command:\r\n    DELAY 'x'\r\n"},
        {"VARLIST\n", " A window hasn't been created yet (use ScreenGraphics first).\r\n"},
    };
    for (const Case& c : cases) {
        const auto outcome = RunScript(c.script);
        EXPECT_EQ(outcome.status, 1);
        // Every report ends with the script file and line number where the failure happened.
        EXPECT_EQ(outcome.report,
                  std::string(c.report) + "  In script file: test.ss  At line number: 1.\r\n")
            << c.script;
    }
}

TEST(Dispatch, TraceLines) {
    const auto outcome = RunScript("VARSET A 1; VARSET B 2 # note\n"
                                   "\n"
                                   "IF A = 1 VARSET C 3; VARSET D 4\n"
                                   "IF A = 2 VARSET E 5\n"
                                   "GOTO 'x'\n"
                                   ":x\n"
                                   "END\n",
                                   {}, true);
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(outcome.trace, "  1:     VARSET A 1; VARSET B 2 # note  ***A=\"1\"\r\n"
                             "   -> 1:     VARSET B 2 # note  ***B=\"2\"\r\n"
                             "  3:     IF A = 1 VARSET C 3; VARSET D 4  ***True \r\n"
                             "   -> 3:     VARSET C 3; VARSET D 4  ***C=\"3\"\r\n"
                             "   -> 3:     VARSET D 4  ***D=\"4\"\r\n"
                             "  4:     IF A = 2 VARSET E 5  ***False\r\n"
                             "  5:     GOTO 'x'\r\n\r\n"
                             "  7:     END \r\n"
                             "\r\n");
}

TEST(Dispatch, TraceNumberFieldIsSevenCharacters) {
    std::string script(99999, '\n');
    script += "VARSET A 1\n";
    const auto outcome = RunScript(script, {}, true);
    // Six digits and the colon fill the field; nothing separates the command.
    EXPECT_EQ(outcome.trace.substr(0, 19), "  100000:VARSET A 1");
    const auto short_ = RunScript("\n\n\n\n\n\n\n\n\n\n\n\nVARSET A 1\n", {}, true);
    // "13:" plus four spaces fills the same seven characters.
    EXPECT_EQ(short_.trace.substr(0, 19), "  13:    VARSET A 1");
}

TEST(Dispatch, ErrorGoesToTheTraceToo) {
    const auto outcome = RunScript("VARSET A 1 2\n", {}, true);
    EXPECT_EQ(outcome.trace, "  1:     VARSET A 1 2  ***A=\"1\"\r\n"
                             "\r\n  Bad script command:\r\n    VARSET A 1 2\r\n\r\n");
}

TEST(Dispatch, StepLimitStopsEndlessLoops) {
    RunOptions options;
    options.stepLimit = 1000;
    const auto outcome = test::RunScript(":a\nGOTO 'a'\n", {}, false, options);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.report.substr(0, 20), " Step limit reached.");
}

// Report fills the parameter and line buffers directly, so a handle check can run with no script.
// A failing check throws ScriptAbort, and the report it left is returned.
class HandleChecks : public ::testing::Test {
  protected:
    void SetUp() override { ResetInterpreter(); }
    void TearDown() override { ResetInterpreter(); }
    // The report of a check run on `param`, or "" when it passed.
    template <typename Check> std::string Report(const char* param, Check check) {
        ParamBuffer() = param;
        LineBuffer() = std::string("CMD ") + param;
        try {
            check();
        } catch (const ScriptAbort&) {
            return LastReport();
        }
        return {};
    }
};

TEST_F(HandleChecks, FreeSlotsAndOutOfRangeHandlesAreRejected) {
    const std::string frame = " Bad frame parameter:\r\n    CMD ";
    // 9000, 8999, 9128 and 0 get the same "Bad frame" report quoting the line, while a quoted
    // non-number fails earlier as not a number.
    for (const char* p : {"9000", "8999", "9128", "0", "'x9000'"}) {
        const std::string report = Report(p, [] { BitmapParam(); });
        if (std::string_view(p) == "'x9000'")
            EXPECT_EQ(report.substr(0, 17), " Needed a number ");
        else
            EXPECT_EQ(report, frame + p + "\r\n");
    }
    // With true, 0 passes and the check returns -1 instead of aborting.
    EXPECT_EQ(Report("0", [] { EXPECT_EQ(BitmapParam(true), -1); }), "");
    EXPECT_EQ(Report("3000", [] { AnimationParam(); }),
              " Bad animation parameter:\r\n    CMD 3000\r\n");
    EXPECT_EQ(Report("5000", [] { FileParam(); }), " Bad file parameter:\r\n    CMD 5000\r\n");
}

TEST_F(HandleChecks, ReportBeforeAnyScriptHasNoLocation) {
    // With no script running there is no location suffix, and the report starts with a single
    // space although the text passed in started with two.
    EXPECT_EQ(Report("", [] { ScriptError("  Error opening:\r\n    ", "x.ss", "\r\n"); }),
              " Error opening:\r\n    x.ss\r\n");
}

} // namespace
} // namespace korva::script
