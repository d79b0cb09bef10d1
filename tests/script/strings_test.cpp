// The STR commands, run as script lines.
#include <gtest/gtest.h>

#include <string>

#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::RunScript;

// One row of a results table: a single-command script and the text X must hold after it, where an
// empty expectation matches an unset X because VarGet then gives "".
struct Case {
    const char* line; // stores its result in X
    const char* x;    // expected value; empty: X is unset
};

// Each line runs as its own script, with a newline appended so the line is complete. ASSERT_EQ
// ends the loop at the first command that fails, so the report printed belongs to that line. The
// value check uses EXPECT_EQ, so every later row is still compared after a wrong value.
void ExpectResults(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        const auto outcome = RunScript(std::string(c->line) + "\n");
        ASSERT_EQ(outcome.status, 0) << c->line << "\n" << outcome.report;
        EXPECT_EQ(VarGet("X"), c->x) << c->line;
    }
}

// STRLPADZERO leaves "-7" alone at width 2 because the text already fills the width, and a
// negative width leaves the text as it is. STRADDBACKSLASH trims first and adds no backslash after
// a colon or an existing backslash. The case commands change only letters: '@', '[', '`' and '{'
// sit next to the letter ranges and stay.
TEST(Strings, PaddingCaseAndTrimming) {
    const Case cases[] = {
        {"STRLPAD X 5 'ab'", "   ab"},     {"STRLPADZERO X 3 '7'", "007"},
        {"STRLPADZERO X 2 '-7'", "-7"},    {"STRRPAD X 1 'abc'", "abc"},
        {"STRRPAD X 4 'ab'", "ab  "},      {"STRLPAD X -3 'ab'", "ab"},
        {"STRLPAD X 3 ''", "   "},         {"STRTRIM X '  a b  '", "a b"},
        {"STRTRIM X '   '", ""},           {"STRLCASE X 'AbZ1@['", "abz1@["},
        {"STRUCASE X 'aBz1`{'", "ABZ1`{"}, {"STRLENGTH X 'hello'", "5"},
        {"STRLENGTH X ''", "0"},           {"STRADDBACKSLASH X ' dir '", "dir\\"},
        {"STRADDBACKSLASH X 'c:'", "c:"},  {"STRADDBACKSLASH X 'a\\'", "a\\"},
        {"STRADDBACKSLASH X '  '", ""},    {"STRISNUMERIC X '-12'", "1"},
        {"STRISNUMERIC X '-'", "1"},       {"STRISNUMERIC X '1e3'", "0"},
        {"STRISNUMERIC X ''", "0"},
    };
    ExpectResults(std::begin(cases), std::end(cases));
}

// STRPIECE counts from 1: a start of 0 or -5 reads from the first character, a start past the end
// gives "", and a length of 100 is clipped to what is left ("cdef" from 3). STRFIND gives a
// 1-based position or 0, and a first parameter of 1 lets 'B' match 'b'. A numeric STRREPEAT text
// is a character code taken by its low byte: 321 = 256 + 65, so it repeats 'A'.
TEST(Strings, PieceFindAndRepeat) {
    const Case cases[] = {
        {"STRPIECE X 2 3 'abcdef'", "bcd"},
        {"STRPIECE X 0 2 'abc'", "ab"},
        {"STRPIECE X 7 1 'abc'", ""},
        {"STRPIECE X 4 1 'abc'", ""},
        {"STRPIECE X 3 100 'abcdef'", "cdef"},
        {"STRPIECE X -5 2 'abc'", "ab"},
        {"STRPIECE X 2 -1 'abc'", ""}, // a negative length asks for nothing
        {"STRPIECE X 2 0 'abc'", ""},
        {"STRFIND X 0 'b' 'abc'", "2"},
        {"STRFIND X 0 'B' 'abc'", "0"},
        {"STRFIND X 1 'B' 'abc'", "2"},
        {"STRFIND X 0 '' 'abc'", "1"},
        {"STRFIND X 0 'abcd' 'abc'", "0"},
        {"STRFIND X 0 'c' 'abcabc'", "3"},
        {"STRREPEAT X '65' 3", "AAA"},
        {"STRREPEAT X '*' 4", "****"},
        {"STRREPEAT X '-' 4", ""}, // a lone '-' is numeric: code 0
        {"STRREPEAT X '321' 2", "AA"},
        {"STRREPEAT X '*' 0", ""},
        {"STRREPEAT X '*' -2", ""},
    };
    ExpectResults(std::begin(cases), std::end(cases));
}

// Absurd widths and counts give the longest value rather than an unbounded one.
TEST(Strings, LongResultsAreCutToTheLongestValue) {
    // The widths and counts run up to 2147483647, the largest int32_t, and each result must come
    // out at exactly kValueMax characters.
    for (const char* line : {"STRREPEAT X '*' 100000\n", "STRREPEAT X '*' 2147483647\n",
                             "STRLPAD X 100000 'a'\n", "STRRPAD X 768 'a'\n"}) {
        const auto outcome = RunScript(line);
        ASSERT_EQ(outcome.status, 0) << line << outcome.report;
        EXPECT_EQ(VarGet("X").size(), kValueMax) << line;
    }
    // When the padded text is cut, the padding goes and the text itself stays at the end, so the
    // last three characters are the space before "ab" and "ab".
    RunScript("STRLPAD X 100000 'ab'\n");
    EXPECT_EQ(VarGet("X").substr(kValueMax - 3), " ab");
}

TEST(Strings, FirstTakesOneFieldAtATime) {
    // Each STRFIRST moves the text before the first ',' into A and leaves the rest in L. With no
    // delimiter left, the whole remainder goes to A and L becomes empty, as the third call shows.
    const auto outcome = RunScript("VARSET L 'red,green,blue'\n"
                                   "STRFIRST A L ','\n"
                                   "VARSET A1 A\nVARSET L1 L\n"
                                   "STRFIRST A L ','\n"
                                   "VARSET A2 A\nVARSET L2 L\n"
                                   "STRFIRST A L ','\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("A1"), "red");
    EXPECT_EQ(VarGet("L1"), "green,blue");
    EXPECT_EQ(VarGet("A2"), "green");
    EXPECT_EQ(VarGet("L2"), "blue");
    EXPECT_EQ(VarGet("A"), "blue");
    EXPECT_EQ(VarGet("L"), "");
}

TEST(Strings, FirstSplitsAtAnyDelimiterAndKeepsEmptyFields) {
    // The delimiter parameter is a set of characters: ' ;' splits at either one, here at the ';'.
    // A leading delimiter gives an empty first field and drops only that one delimiter.
    RunScript("VARSET L 'a;b c'\nSTRFIRST A L ' ;'\n");
    EXPECT_EQ(VarGet("A"), "a");
    EXPECT_EQ(VarGet("L"), "b c");
    RunScript("VARSET L ',x'\nSTRFIRST A L ','\n");
    EXPECT_EQ(VarGet("A"), "");
    EXPECT_EQ(VarGet("L"), "x");
    // The same variable twice ends up with the part before the delimiter.
    RunScript("VARSET L 'a,b'\nSTRFIRST L L ','\n");
    EXPECT_EQ(VarGet("L"), "a");
}

// The label ":here" comes after the three commands, so STRISLABEL has to look through the whole
// script and not only the lines already run. 'HERE' matching shows that the comparison ignores
// case.
TEST(Strings, IsLabelSeesTheLabelsOfTheScript) {
    const auto outcome = RunScript("STRISLABEL X 'here'\n"
                                   "STRISLABEL Y 'Nowhere'\n"
                                   "STRISLABEL Z 'HERE'\n"
                                   ":here\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("X"), "1");
    EXPECT_EQ(VarGet("Y"), "0");
    EXPECT_EQ(VarGet("Z"), "1");
}

// Each row pairs a bad command with the start of its report; the first row also shows the full
// layout, with a CRLF and four spaces before the repeated command.
TEST(Strings, ParameterChecks) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"STRPIECE X 'a' 1 'abc'", "Needed a number in command:\r\n    STRPIECE X 'a' 1 'abc'"},
        {"STRREPEAT X '' 3", "Needed a non-empty parameter in command:"},
        {"STRLENGTH 'x' 'y'", "Needed a variable in command:"},
        {"STRTRIM X", "Needed a parameter in command:"},
        {"STRFIRST A 'L' ','", "Needed a variable in command:"},
        {"STRFIND X 0 'a'", "Needed a parameter in command:"},
        {"STRLPAD X 3 'a' 'b'", "Bad script command:"},
    };
    for (const auto& c : cases) {
        // The line "VARSET AFTER 1" follows the bad command; AFTER staying unset proves the error
        // stopped the script before the next line.
        const auto outcome = RunScript(std::string(c.line) + "\nVARSET AFTER 1\n");
        EXPECT_NE(outcome.status, 0) << c.line;
        EXPECT_NE(outcome.report.find(c.message), std::string::npos) << c.line << "\n"
                                                                     << outcome.report;
        EXPECT_EQ(VarGet("AFTER"), "") << c.line;
    }
}

} // namespace
} // namespace korva::script
