// Loading a script: commands, comments, labels, line numbers, names and TEXTBEGIN blocks.
#include <gtest/gtest.h>

#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::At;
using test::RunScript;
using test::WriteScriptFile;

// Each GOTO names its label in another case than the label line, and the first GOTO has leading
// spaces; X stays empty only if all three jumps land.
TEST(Loader, CommandsAndLabelsIgnoreCase) {
    const auto outcome = RunScript("  goto 'a'\nVARSET X 1\n:A\n"
                                   "GoTo 'b'\nVARSET X 2\n:b\n"
                                   "GOTO 'START'\nVARSET X 3\n:Start\nVARSET Y 1\n");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("X"), "");
    EXPECT_EQ(VarGet("Y"), "1");
}

TEST(Loader, BadCommands) {
    struct Case {
        const char* script;
        const char* report;
    } cases[] = {
        {"VARSET A 1\n\n# note\nFROB x y\n", " Bad script command:\r\n    FROB x y\r\n"},
        {"goto , 'x'\n", " Bad script command:\r\n    GOTO , 'x'\r\n"},
        {"GOTO,'x'\n", " Bad script command:\r\n    GOTO,'X' \r\n"},
        {"textend\n", " Bad script command:\r\n    TEXTEND \r\n"},
    };
    int lines[] = {4, 1, 1, 1};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto outcome = RunScript(cases[i].script);
        EXPECT_EQ(outcome.status, 1);
        // The expected reports show the command word in capitals; with no space after it, the
        // whole line is capitalised, quoted text too, and a space is added at the end.
        EXPECT_EQ(outcome.report, cases[i].report + At(lines[i])) << cases[i].script;
    }
}

// Status 1 with A still empty shows the whole script is checked at load, before its first line
// runs.
TEST(Loader, UnknownCommandStopsBeforeAnythingRuns) {
    const auto outcome = RunScript("VARSET A 1\nNOSUCH\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(VarGet("A"), "");
}

TEST(Loader, CommentsAndEmptyLinesCountAsLines) {
    const auto outcome = RunScript("# one\n\n   \r\nVARSET A 1\r\n:x # comment\nGOTO 'nowhere'\n");
    EXPECT_EQ(outcome.report, " Label not found:\r\n    NOWHERE\r\n" + At(6));
}

TEST(Loader, LabelCommentsBlanksAndEmptyNames) {
    const auto outcome = RunScript("GOTO 'two'\n"
                                   ":\n" // an empty name
                                   "VARSET A 1\n"
                                   ":two    # the rest is a comment\n"
                                   "VARSET B 1\n"
                                   ":  spaced\n"
                                   "VARSET C 1\n");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("A"), "");
    EXPECT_EQ(VarGet("B"), "1");
    // A label keeps its leading spaces, and matching still ignores case: '  spaced' finds ':
    // Spaced'.
    const auto spaced = RunScript("GOTO '  spaced'\nVARSET A 1\n:  Spaced\nVARSET B 1\n");
    EXPECT_EQ(spaced.status, 0) << spaced.report;
    EXPECT_EQ(VarGet("A"), "");
}

TEST(Loader, LaterDefinitionWins) {
    // A of 2 shows the jump went to :X; the first :x would have set 1 and ended.
    RunScript("GOTO 'x'\n:x\nVARSET A 1\nEND\n:X\nVARSET A 2\n");
    EXPECT_EQ(VarGet("A"), "2");
}

TEST(Loader, LongLabelNamesAreCutTo31Characters) {
    const std::string name(40, 'L');
    // Both the GOTO name and the label are cut to the same 31 characters, so they still match.
    RunScript("GOTO '" + name + "'\nVARSET A 1\n:" + name + "\nVARSET B 1\n");
    EXPECT_EQ(VarGet("A"), "");
    EXPECT_EQ(VarGet("B"), "1");
}

TEST(Loader, EmptyScriptRunsAndEnds) {
    EXPECT_EQ(RunScript("").status, 0);
    EXPECT_EQ(RunScript("# only a comment\n:label\n").status, 0);
}

TEST(Loader, LongPhysicalLineIsReadAsTwoLines) {
    // 767 characters make a line; the rest is a line of its own, so later numbers shift.
    std::string first = "VARSET A '" + std::string(756, 'a') + "'";
    ASSERT_EQ(first.size(), 767u);
    const auto outcome = RunScript(first + "VARSET B 2\nGOTO 'missing'\n");
    EXPECT_EQ(VarGet("A").size(), 756u);
    EXPECT_EQ(VarGet("B"), "2");
    EXPECT_EQ(outcome.report, " Label not found:\r\n    MISSING\r\n" + At(3));
}

TEST(Loader, TooManyLabels) {
    std::string script;
    // 512 labels fit; the next one fails at its own line, 513.
    for (int i = 0; i < 512; ++i) script += ":L" + std::to_string(i) + "\n";
    EXPECT_EQ(RunScript(script).status, 0);
    script += ":ONEMORE\n";
    const auto outcome = RunScript(script);
    EXPECT_EQ(outcome.report, " Too many labels." + At(513));
}

TEST(Loader, LabelsOfAllLevelsCount) {
    std::string inner;
    for (int i = 0; i < 300; ++i) inner += ":I" + std::to_string(i) + "\n";
    WriteScriptFile("inner.ss", inner);
    std::string outer;
    for (int i = 0; i < 300; ++i) outer += ":O" + std::to_string(i) + "\n";
    const auto outcome = RunScript(outer + "CALL 'inner'\n");
    // The 300 outer labels use up most of the limit of 512, so the inner file's 213th label is the
    // 513th and fails.
    EXPECT_EQ(outcome.report, " Too many labels." + At(213, "inner.ss"));
}

TEST(Loader, DefaultExtension) {
    WriteScriptFile("plain.ss", "VARSET WHO 'plain.ss'\n");
    WriteScriptFile("dotted", "VARSET WHO 'dotted'\n");
    WriteScriptFile("dotted.v2", "VARSET WHO 'dotted.v2'\n");
    struct Case {
        const char* call;
        const char* who;
    } cases[] = {
        {"CALL 'plain'", "plain.ss"},
        {"CALL 'plain.ss'", "plain.ss"},
        {"CALL 'dotted.v2'", "dotted.v2"},
        {"CALL './plain'", "plain.ss"}, // the dot of a folder is no extension
    };
    for (const Case& c : cases) {
        const auto outcome = RunScript(c.call);
        EXPECT_EQ(outcome.status, 0) << c.call << outcome.report;
        EXPECT_EQ(VarGet("WHO"), c.who) << c.call;
    }
}

TEST(Loader, TextBlocksAreKeptAsWritten) {
    const auto outcome =
        RunScript("SCREENGRAPHICS R 64 48\nTEXTBEGIN\n  Hello %NAME%, FROB this\n# not a comment\n"
                  "textend  \nVARSET A 1\n");
    // Loading accepted the lines, and TEXTBEGIN printed them instead of running them.
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    // FROB and the '#' line sit between TEXTBEGIN and a lower-case textend with trailing spaces,
    // so loading takes them as text, not commands.
    EXPECT_EQ(VarGet("A"), "1");
}

} // namespace
} // namespace korva::script
