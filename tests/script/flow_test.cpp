// GOTO, GOSUB, RETURN, CALL, CALLANDGOSUB, IF, IFSET, END, EXIT, INTERPRET and the waits.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::At;
using test::RunScript;
using test::WriteScriptFile;

TEST(Flow, GotoNeedsAQuotedLabelOrAVariable) {
    auto outcome = RunScript("GOTO start\n:start\n");
    EXPECT_EQ(outcome.report,
              " Needed a non-empty parameter in command:\r\n    GOTO start\r\n" + At(1));
    // L holds 'there', so GOTO L jumps and skips the VARSET A line.
    outcome = RunScript("VARSET L 'there'\nGOTO L\nVARSET A 1\n:there\nVARSET B 1\n");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("A"), "");
    EXPECT_EQ(VarGet("B"), "1");
}

TEST(Flow, GosubReturnsAfterItsLineAndRunsItsContinuationFirst) {
    // The text after ';' runs before the jump, and RETURN resumes on the next line, so ORDER
    // builds up c, s, r.
    const auto ok = RunScript("GOSUB 'sub'; VARSET ORDER 'c'\n"
                              "VARSET ORDER '%ORDER%r'\n"
                              "END\n"
                              ":sub\n"
                              "VARSET ORDER '%ORDER%s'\n"
                              "RETURN\n");
    EXPECT_EQ(ok.status, 0) << ok.report;
    EXPECT_EQ(VarGet("ORDER"), "csr");
}

TEST(Flow, SixtyFourGosubsFailAtTheLast) {
    // The level's end marker takes one of the 64 entries: 63 GOSUBs fit.
    std::string deep = "VARSET D 0\n:down\nCOMPUTE D = D + 1\nIF D < 64 GOSUB 'down'\nEND\n";
    EXPECT_EQ(RunScript(deep).status, 0);
    EXPECT_EQ(VarGet("D"), "64");
    deep = "VARSET D 0\n:down\nCOMPUTE D = D + 1\nIF D < 65 GOSUB 'down'\nEND\n";
    const auto outcome = RunScript(deep);
    EXPECT_EQ(outcome.report, " Too many GOSUBs." + At(4));
    EXPECT_EQ(VarGet("D"), "64");
}

TEST(Flow, ReturnOutsideASubroutineEndsTheLevel) {
    // With no GOSUB pending, RETURN in ret.ss goes back to the caller, and the same RETURN at the
    // top level ends the run without error.
    WriteScriptFile("ret.ss", "VARSET IN 1\nRETURN\nVARSET IN 2\n");
    auto outcome = RunScript("CALL 'ret'\nVARSET BACK 1\nRETURN\nVARSET NEVER 1\n");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("IN"), "1");
    EXPECT_EQ(VarGet("BACK"), "1");
    EXPECT_EQ(VarGet("NEVER"), "");
}

TEST(Flow, EndStopsEveryLevelAndExitOnlyItsOwn) {
    // END inside a called script also stops the caller, so BACK stays unset. EXIT only leaves its
    // own level, and at the top level it ends the run.
    WriteScriptFile("ender.ss", "VARSET IN 1\nEND\nVARSET IN 2\n");
    WriteScriptFile("exiter.ss", "VARSET IN 1\nEXIT\nVARSET IN 2\n");
    auto outcome = RunScript("CALL 'ender'\nVARSET BACK 1\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(VarGet("IN"), "1");
    EXPECT_EQ(VarGet("BACK"), "");
    outcome = RunScript("CALL 'exiter'\nVARSET BACK 1\nEXIT\nVARSET NEVER 1\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(VarGet("IN"), "1");
    EXPECT_EQ(VarGet("BACK"), "1");
    EXPECT_EQ(VarGet("NEVER"), "");
}

TEST(Flow, CalledScriptsShareVariablesButNotLabels) {
    WriteScriptFile("callee.ss", "COMPUTE X = X * 2\nGOTO 'outer'\n");
    auto outcome = RunScript("VARSET X 21\nCALL 'callee'\n:outer\n");
    EXPECT_EQ(VarGet("X"), "42");
    EXPECT_EQ(outcome.report, " Label not found:\r\n    OUTER\r\n" + At(2, "callee.ss"));
    // The caller's name comes back for reports after the CALL.
    WriteScriptFile("quiet.ss", "VARSET Q 1\n");
    outcome = RunScript("CALL 'quiet'\nGOTO 'nowhere'\n");
    EXPECT_EQ(outcome.report, " Label not found:\r\n    NOWHERE\r\n" + At(2));
}

TEST(Flow, CallOfAMissingScript) {
    const auto outcome = RunScript("VARSET A 1\nCALL 'missing'\n");
    EXPECT_EQ(outcome.report,
              " Error opening script in command:\r\n    CALL 'missing'\r\n" + At(2));
}

TEST(Flow, CallAndGosubStartsAtTheLabel) {
    // The label match ignores case and skips the EXIT at the top of lib.ss; lib.ss has four lines.
    WriteScriptFile("lib.ss", "VARSET WHERE 'top'\nEXIT\n:Part2\nVARSET WHERE 'part2'\n");
    auto outcome = RunScript("CALLANDGOSUB 'lib' 'part2'\n");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("WHERE"), "part2");
    outcome = RunScript("CALLANDGOSUB 'lib' 'part3'\n");
    // The jump comes right after loading: the line counter is past the last line.
    EXPECT_EQ(outcome.report, " Label not found:\r\n    PART3\r\n" + At(5, "lib.ss"));
}

TEST(Flow, RecursiveCallsStopAtTheGosubLimit) {
    // self.ss has no stop, so only the nesting limit ends it, with status 1 and the report naming
    // self.ss.
    WriteScriptFile("self.ss", "COMPUTE N = N + 1\nCALL 'self'\n");
    const auto outcome = RunScript("VARSET N 0\nCALL 'self'\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.report, " Too many GOSUBs." + At(2, "self.ss"));
    EXPECT_EQ(VarGet("N"), "63"); // the top level plus 63 nested levels
}

TEST(Flow, CallLeavesNoContinuationBehind) {
    WriteScriptFile("one.ss", "VARSET ONE 1\n");
    // Unlike GOSUB, the text after ';' on a CALL line does not run, so AFTER stays unset.
    const auto outcome = RunScript("CALL 'one'; VARSET AFTER 1\n");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("ONE"), "1");
    EXPECT_EQ(VarGet("AFTER"), "");
}

TEST(Flow, If) {
    struct Case {
        const char* a; // value of A, "" for unset
        const char* line;
        const char* b;  // B afterwards
        const char* at; // AT afterwards (set at the label x)
    } cases[] = {
        {"1", "IF A = 1 GOTO 'x'; VARSET B 'y'", "y", "1"},
        {"2", "IF A = 1 GOTO 'x'; VARSET B 'y'", "", ""},
        {"", "IF A = 1 VARSET B 2", "", ""},
        {"abc", "IF A = 'ABC' VARSET B 2", "2", ""},
        {"abc", "IF A @= 'ABC' VARSET B 2", "", ""},
        {"10", "IF A > 9 VARSET B 2", "2", ""},
        {"1", "IF A = 1", "", ""},
        {"1", "IF A = 1 # comment", "", ""},
        {"1", "IF A <>= 1 VARSET B 2", "", ""},
        {"1", "IF A = 1 IF 2 > 1 VARSET B 'nested'", "nested", ""},
    };
    // = compares text without regard to case, @= with it, and > compares numbers. An unset A does
    // not equal 1. An IF with no command or only a comment does nothing. <>= gives false without
    // an error. IFs can nest.
    for (const Case& c : cases) {
        const auto outcome = RunScript("VARSET A '" + std::string(c.a) + "'\n" + c.line +
                                       "\nEND\n:x\nVARSET AT 1\n");
        EXPECT_EQ(outcome.status, 0) << c.line << outcome.report;
        EXPECT_EQ(VarGet("B"), c.b) << c.a << ": " << c.line;
        EXPECT_EQ(VarGet("AT"), c.at) << c.a << ": " << c.line;
    }
}

TEST(Flow, IfSet) {
    // The third argument turns on the trace. IFSET stores the first value when the test holds and
    // the second when it fails; the empty chosen value leaves T empty.
    const auto outcome = RunScript("IFSET 3 > 2 R 'yes' 'no'\nIFSET 'a' @= 'A' S 'yes' 'no'\n"
                                   "IFSET 1 = 1 T '' 'no'\n",
                                   {}, true);
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("R"), "yes");
    EXPECT_EQ(VarGet("S"), "no");
    EXPECT_EQ(VarGet("T"), "");
    EXPECT_NE(outcome.trace.find("IFSET 3 > 2 R 'yes' 'no'  ***True   ***R=\"yes\""),
              std::string::npos)
        << outcome.trace;
}

TEST(Flow, Interpret) {
    // A quoted INTERPRET runs both commands in it. An unknown command inside is reported with its
    // own text, at the INTERPRET's line.
    auto outcome = RunScript("INTERPRET 'VARSET X 5; VARSET Y 6'\n");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("X"), "5");
    EXPECT_EQ(VarGet("Y"), "6");
    outcome = RunScript("VARSET CMD 'VARSET Z 7'\nINTERPRET CMD; VARSET W 1\n");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("Z"), "7");
    EXPECT_EQ(VarGet("W"), ""); // text after the value is discarded
    outcome = RunScript("INTERPRET 'FROB 1'\n");
    EXPECT_EQ(outcome.report, " Bad script command:\r\n    FROB 1\r\n" + At(1));
}

TEST(Flow, DelaysFollowTheClock) {
    struct Case {
        const char* script;
        uint32_t waited;
    } cases[] = {
        {"DELAY 0", 0},      {"DELAY 250", 250}, {"DELAY 60000", 60000}, {"DELAYUNTIL 100300", 300},
        {"DELAYUNTIL 5", 0},
    };
    for (const Case& c : cases) {
        // The fixture starts the virtual clock at 100000.
        const auto outcome = RunScript(std::string(c.script) + "\nSYSTEMTIMER T\n");
        EXPECT_EQ(outcome.status, 0) << c.script << outcome.report;
        EXPECT_EQ(uint32_t(ToNumber(VarGet("T"))), 100000 + c.waited) << c.script;
    }
}

TEST(Flow, AbsurdDelaysAreCutUnderAStepLimit) {
    RunOptions options;
    // With a step limit, DELAY 2000000000 and DELAY -1 together move the clock by at most 20.
    options.stepLimit = 100;
    const auto outcome =
        RunScript("DELAY 2000000000\nDELAY -1\nSYSTEMTIMER T\n", {}, false, options);
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_LE(uint32_t(ToNumber(VarGet("T"))), 100000u + 20u);
}

} // namespace
} // namespace korva::script
