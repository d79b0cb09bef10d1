// The variable store, %NAME% expansion, comparisons, COMPUTE, VARSET, VARFREE and the
// variable stack.
#include <gtest/gtest.h>

#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::RunScript;

// Gives every variable test an empty store and leaves one behind.
class Variables : public ::testing::Test {
  protected:
    void SetUp() override { ResetInterpreter(); }
    void TearDown() override { ResetInterpreter(); }
};

TEST_F(Variables, NamesAreTrimmedAndCaseInsensitive) {
    // Setting a name to "" deletes it; the final count of 0 shows that no empty entry stays
    // behind.
    VarSet(" abc ", "1");
    EXPECT_EQ(VarGet("ABC"), "1");
    VarSet("Abc", "longer value");
    EXPECT_EQ(VarGet("abc"), "longer value");
    VarSet("abc", "");
    EXPECT_EQ(VarGet("ABC"), "");
    int count = 0;
    ForEachVariable([](std::string_view, std::string_view, void* n) { ++*static_cast<int*>(n); },
                    &count);
    EXPECT_EQ(count, 0);
}

TEST_F(Variables, OtherEntriesSurviveResizing) {
    // Growing B in place, deleting A and shrinking C leave the other values intact. The listing
    // order is the order the names were added, so B comes before C.
    VarSet("A", "1");
    VarSet("B", "22");
    VarSet("C", "333");
    VarSet("B", "a much longer value");
    VarSet("A", "");
    VarSet("C", "3");
    EXPECT_EQ(VarGet("A"), "");
    EXPECT_EQ(VarGet("B"), "a much longer value");
    EXPECT_EQ(VarGet("C"), "3");
    std::string listed;
    ForEachVariable(
        [](std::string_view name, std::string_view value, void* out) {
            *static_cast<std::string*>(out) += std::string(name) + "=" + std::string(value) + ";";
        },
        &listed);
    EXPECT_EQ(listed, "B=a much longer value;C=3;");
}

namespace {
// Collects every entry as NAME=value; in store order, with names in their stored upper-case form.
std::string Listed() {
    std::string listed;
    ForEachVariable(
        [](std::string_view name, std::string_view value, void* out) {
            *static_cast<std::string*>(out) += std::string(name) + "=" + std::string(value) + ";";
        },
        &listed);
    return listed;
}
} // namespace

TEST_F(Variables, ReAddedNameGoesToTheEndAndOthersStayFound) {
    const auto name = [](const char* prefix, int i) {
        std::string text = prefix;
        text += std::to_string(i);
        return text;
    };
    // The even names are deleted through lower-case spellings. V0, set again, goes to the end of
    // the listing, while the odd names keep both their values and their order.
    for (int i = 0; i < 200; ++i) VarSet(name("V", i), std::to_string(i));
    for (int i = 0; i < 200; i += 2) VarSet(name("v", i), "");
    VarSet("V0", "back");
    for (int i = 1; i < 200; i += 2) EXPECT_EQ(VarGet(name("V", i)), std::to_string(i));
    EXPECT_EQ(VarGet("V2"), "");
    const std::string listed = Listed();
    EXPECT_EQ(listed.substr(0, 10), "V1=1;V3=3;");
    EXPECT_EQ(listed.substr(listed.size() - 8), "V0=back;");
}

TEST_F(Variables, NamesWithBlanksAndMarksMeetTheirPlainForm) {
    // The 0xFE byte inside the name is dropped and the blanks around it are trimmed, so " a",
    // 0xFE, "b " and "\xFF ab\t" all name AB.
    VarSet(" a\xFE"
           "b ",
           "1");
    EXPECT_EQ(VarGet("AB"), "1");
    VarSet("ab", "2");
    EXPECT_EQ(VarGet("\xFF ab\t"), "2");
    EXPECT_EQ(Listed(), "AB=2;");
}

TEST_F(Variables, FreedBytesCountAgainForNewEntries) {
    // 0xFF "Vnn" 0xFE and 1,100 bytes: 29 entries take 32,045 of 32,768 bytes.
    const std::string big(1100, 'v');
    for (int i = 0; i < 29; ++i) {
        const char name[] = {'V', char('0' + i / 10), char('0' + i % 10), '\0'};
        VarSet(name, big);
    }
    // The 723 bytes left hold 0xFF, "W", 0xFE and 720 value bytes.
    VarSet("W", std::string(723 - 3, 'w')); // exactly 32,768
    EXPECT_EQ(VarGet("W").size(), 720u);
    VarSet("X", "1"); // one byte too many
    EXPECT_EQ(VarGet("X"), "");
    VarSet("V05", "");
    // The 1,105 freed bytes hold 0xFF, "X", 0xFE and 1,102 value bytes, so the store is full again
    // and Y is refused.
    VarSet("X", std::string(1100 + 5 - 3, 'x')); // fills the freed entry's bytes exactly
    EXPECT_EQ(VarGet("X").size(), 1102u);
    VarSet("Y", "1");
    EXPECT_EQ(VarGet("Y"), "");
}

TEST_F(Variables, MarkBytesCannotSplitEntries) {
    // The 0xFF and 0xFE bytes are removed from the value, so they cannot end A's entry early; Y,
    // stored after A, is still found.
    VarSet("A", "x\xFFY\xFEz");
    VarSet("Y", "7");
    EXPECT_EQ(VarGet("A"), "xYz");
    EXPECT_EQ(VarGet("Y"), "7");
}

TEST_F(Variables, FullStoreRefusesNewAndLongerValuesButKeepsOldOnes) {
    // Entries of 0xFF, "Vnn", 0xFE and 1,100 bytes: 29 fit in 32,768 bytes, the 30th not.
    const std::string big(1100, 'v');
    for (int i = 0; i < 30; ++i) {
        const char name[] = {'V', char('0' + i / 10), char('0' + i % 10), '\0'};
        VarSet(name, big);
    }
    // 29 entries take 32,045 bytes, and the 723 left cannot hold a 30th of 1,105.
    EXPECT_EQ(VarGet("V29"), "");
    EXPECT_EQ(VarGet("V28"), big);
    VarSet("V00", big + big); // longer: refused, the old value stays
    EXPECT_EQ(VarGet("V00"), big);
    VarSet("V00", "short"); // shorter always fits
    EXPECT_EQ(VarGet("V00"), "short");
    // Shrinking V00 to "short" frees 1,095 bytes, enough for NEW's 13 (0xFF, "NEW", 0xFE, 8 value
    // bytes).
    VarSet("NEW", "fits now");
    EXPECT_EQ(VarGet("NEW"), "fits now");
}

TEST_F(Variables, ExpandPercent) {
    // SELF is set but no case expands it; the next test covers the self-reference.
    VarSet("N", "3");
    VarSet("NAME", "World");
    VarSet("SELF", "%SELF%!");
    VarSet("CHAIN", "%N%");
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"Hello %name%", "Hello World"},
        {"file%N%.krv", "file3.krv"},
        {"%N%%N% and %N%", "33 and 3"}, // rescans find the rest
        {"100%", "100%"},
        {"%% done", "%% done"},
        {"50% of %X%", "50% of "}, // unset: the reference goes
        {"%chain%", "3"},          // inserted values are scanned too
        {"a %", "a %"},
    };
    // A %NAME% pair is replaced by the value and the text is scanned again. A '%' without a valid
    // closing name stays, as does "%%", while a reference to an unset variable is removed.
    for (const Case& c : cases) {
        std::string text = c.text;
        ExpandPercent(text);
        EXPECT_EQ(text, c.expanded) << c.text;
    }
}

TEST_F(Variables, SelfReferenceEndsWithinTheTextLimit) {
    // Each expansion adds one '!' and brings back "%SELF%", so only the 255-character text limit
    // ends the loop; the tail shows that at least three rounds ran.
    VarSet("SELF", "%SELF%!");
    std::string text = "%SELF%";
    ExpandPercent(text);
    EXPECT_LE(text.size(), 255u);
    EXPECT_EQ(text.substr(text.size() - 3), "!!!");
}

// Two numeric values compare as numbers, so "10" > "9" holds, and "-" equals "0" because a lone
// '-' is numeric with value 0. If either value is not numeric, they compare as text, ignoring case
// unless '@' precedes the operator: "10" < "9a" as text. Unknown operators such as "<>=" and "=="
// give false.
TEST_F(Variables, CompareValues) {
    struct Case {
        const char* a;
        const char* op;
        const char* b;
        bool result;
    } cases[] = {
        {"10", ">", "9", true},      {"10", "@>", "9", true},    {"abc", "=", "ABC", true},
        {"abc", "@=", "ABC", false}, {"abc", "<>", "ABD", true}, {"", "=", "1", false},
        {"-1", "<", "0", true},      {"a", "<=", "a", true},     {"b", ">=", "a", true},
        {"1", "<>=", "2", false},    {"x", "==", "x", false},    {"10", "<", "9a", true},
        {"-", "=", "0", true},       {"ab", "<", "abc", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareValues(c.a, c.op, c.b), c.result) << c.a << ' ' << c.op << ' ' << c.b;
}

// The '=' and commas are optional separators. "X -3" gives 9, as 12 - 3. Division and remainder by
// 0 give 0, and division truncates toward zero. Results wrap at 32 bits: 65536 * 65536 = 2^32
// gives 0, and -2147483648 / -1 stays -2147483648.
TEST(Compute, Results) {
    struct Case {
        const char* line;
        const char* y; // value of Y afterwards
    } cases[] = {
        {"COMPUTE Y = X + 3", "15"},
        {"COMPUTE Y X -3", "9"},
        {"COMPUTE Y = 7 / 0", "0"},
        {"COMPUTE Y = 7 % 0", "0"},
        {"COMPUTE Y = -7 / 2", "-3"},
        {"COMPUTE Y = -7 % 2", "-1"},
        {"COMPUTE Y = 2147483647 + 1", "-2147483648"},
        {"COMPUTE Y = 65536 * 65536", "0"},
        {"COMPUTE Y = -2147483648 / -1", "-2147483648"},
        {"COMPUTE Y = -2147483648 % -1", "0"},
        {"COMPUTE Y = 12 & 10", "8"},
        {"COMPUTE Y = 12 | 3", "15"},
        {"COMPUTE Y = 12 ^ 10", "6"},
        {"COMPUTE Y, 5, *, 5", "25"},
        {"COMPUTE Y = 5 - 5", "0"},
    };
    for (const Case& c : cases) {
        const auto outcome = RunScript(std::string("VARSET X 12\n") + c.line);
        EXPECT_EQ(outcome.status, 0) << c.line << outcome.report;
        EXPECT_EQ(VarGet("Y"), c.y) << c.line;
    }
}

TEST(Compute, Errors) {
    struct Case {
        const char* line;
        const char* report;
    } cases[] = {
        {"COMPUTE Y = X <= 3", " Unknown operator in command:\r\n    COMPUTE Y = X <= 3\r\n"},
        {"COMPUTE Y 'five' + 1", " Error in compute command:\r\n    COMPUTE Y 'five' + 1\r\n"},
        {"COMPUTE Y = 'five' + 1",
         " Needed a number in command:\r\n    COMPUTE Y = 'five' + 1\r\n"},
        {"COMPUTE 'Y' = 1 + 1", " Needed a variable in command:\r\n    COMPUTE 'Y' = 1 + 1\r\n"},
        {"COMPUTE Y = 1", " Needed a parameter in command:\r\n    COMPUTE Y = 1\r\n"},
        {"COMPUTE Y = 1 +", " Needed a number in command:\r\n    COMPUTE Y = 1 +\r\n"},
    };
    for (const Case& c : cases) {
        const auto outcome = RunScript(std::string("VARSET X 12\n") + c.line);
        EXPECT_EQ(outcome.status, 1) << c.line;
        EXPECT_EQ(outcome.report,
                  std::string(c.report) + "  In script file: test.ss  At line number: 2.\r\n");
    }
}

TEST(VarSetCommand, FormsAndDeletion) {
    // VARFREE takes several names, comma or blank separated, and deletes each one.
    const auto outcome = RunScript("VARSET A 5\n"
                                   "VARSET B = 'x y'\n"
                                   "VARSET C = =\n" // the second "=" is the value
                                   "VARSET D 'gone'\n"
                                   "VARSET D ''\n"
                                   "VARSET E A\n" // a bare word is a variable
                                   "VARFREE A, C\n");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("A"), "");
    EXPECT_EQ(VarGet("B"), "x y");
    EXPECT_EQ(VarGet("C"), "");
    EXPECT_EQ(VarGet("D"), "");
    EXPECT_EQ(VarGet("E"), "5");
}

// A variable's value is read as a number or as text by what it holds now: a counter that
// COMPUTE set and a text of the same length put in its place must not be mixed up.
TEST(VarSetCommand, ValuesReadAsWhatTheyHoldNow) {
    const auto outcome = RunScript("COMPUTE I = 120 + 3\n"
                                   "VARSET I 'abc'\n"
                                   "IFSET I = 'ABC' R1 'text' 'number'\n"
                                   "VARSET I '456'\n"
                                   "COMPUTE J = I + 1\n"
                                   "VARSET K I\n"
                                   "VARSET K K\n"
                                   "IFSET '10' > 9 R2 'numbers' 'texts'\n"
                                   "IFSET - = '0' R3 'numbers' 'texts'\n"
                                   "COMPUTE I = I + 1\n"
                                   "COMPUTE N = I + 1\n");
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("R1"), "text");
    EXPECT_EQ(VarGet("J"), "457");
    EXPECT_EQ(VarGet("K"), "456");
    EXPECT_EQ(VarGet("R2"), "numbers");
    EXPECT_EQ(VarGet("R3"), "numbers");
    EXPECT_EQ(VarGet("N"), "458");
    const auto text = RunScript("COMPUTE I = 1 + 1\nVARSET I 'x'\nCOMPUTE J = I + 1\n");
    EXPECT_EQ(text.report,
              " Needed a number in command:\r\n    COMPUTE J = I + 1\r\n" + test::At(3));
}

TEST(VarStack, PopRestoresAndDeletesWhatWasUnset) {
    // VARPUSH saves the named variables as one frame, C included although it is unset. The inner
    // VARPOP brings A back to 10. The outer one restores A = 1 and B = 2 and deletes C, since C
    // was unset when pushed.
    const auto outcome = RunScript("VARSET A 1\nVARSET B 2\n"
                                   "VARPUSH A, B C\n"
                                   "VARSET A 10\nVARSET B 20\nVARSET C 30\n"
                                   "VARPUSH A\nVARSET A 100\nVARPOP\n"
                                   "VARSET R1 '%A%'\n"
                                   "VARPOP  \n"
                                   "VARPOP\n"); // an empty stack: nothing happens
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("A"), "1");
    EXPECT_EQ(VarGet("B"), "2");
    EXPECT_EQ(VarGet("C"), "");
    EXPECT_EQ(VarGet("R1"), "10");
}

TEST(VarStack, OverflowIsAReportNotACorruption) {
    // 8,192 bytes hold about eight frames of one 1,000-byte value.
    const auto outcome = RunScript("VARSET A '" + std::string(700, 'a') +
                                   "'\n"
                                   "VARSET B '%A%%A%'\n"
                                   ":again\nVARPUSH A B\nGOTO 'again'\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.report.rfind(" Variable stack full in command:\r\n    VARPUSH A B", 0), 0u);
}

TEST(VarStack, VarPopTakesNoParameters) {
    const auto outcome = RunScript("VARPOP A\n");
    EXPECT_EQ(outcome.report, " Bad script command:\r\n    VARPOP A\r\n"
                              "  In script file: test.ss  At line number: 1.\r\n");
}

} // namespace
} // namespace korva::script
