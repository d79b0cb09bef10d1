// Numbers as texts and the tokens NextParam takes off the parameters.
#include <gtest/gtest.h>

#include "script/interpreter.h"
#include "script/program.h"

namespace korva::script {
namespace {

// A text is numeric when it has at most one leading blank (0xA0 counts as one), an optional '-'
// and digits only after it. That makes a lone "-" numeric but "", "+5", "5 " and "--1" not.
TEST(Numbers, IsNumeric) {
    struct Case {
        std::string_view text;
        bool numeric;
    } cases[] = {
        {"5", true},
        {"-12", true},
        {"-", true},
        {"", false},
        {" 7", true},
        {"  7", false},
        {"+5", false},
        {"5 ", false},
        {"1e3", false},
        {"0x10", false},
        {"--1", false},
        {"007", true},
        {"\xA0"
         "1",
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNumeric(c.text), c.numeric) << '"' << c.text << '"';
}

// Leading whitespace is skipped, an optional sign is read, and reading stops at the first
// non-digit, giving 0 when no digit comes. Values wrap modulo 2^32: 2147483648 becomes
// -2147483648, and 4294967297 = 2^32 + 1 becomes 1.
TEST(Numbers, ToNumberReadsLikeAtoiAndWraps) {
    struct Case {
        std::string_view text;
        int32_t value;
    } cases[] = {
        {"42", 42},
        {"  -17x", -17},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"\t\n12", 12},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"4294967297", 1},
        {"-2147483648", -2147483647 - 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ToNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(Numbers, FromNumberIsPlainDecimal) {
    EXPECT_EQ(FromNumber(0), "0");
    EXPECT_EQ(FromNumber(-5), "-5");
    // The most negative int32_t prints in full, with no overflow from negating it.
    EXPECT_EQ(FromNumber(-2147483647 - 1), "-2147483648");
}

// Resets the interpreter before and after each test, so variables set here never reach another
// test.
class Params : public ::testing::Test {
  protected:
    void SetUp() override { ResetInterpreter(); }
    void TearDown() override { ResetInterpreter(); }
};

// NextParam takes one token off ParamBuffer, writes its value to out (preset to "junk" to prove it
// is always overwritten) and returns its kind. With resolve set, a name becomes its variable's
// value, typed as number or text by what it holds, while an unset name gives "". A '-' before a
// digit starts a number, but otherwise it is an operator. Characters such as '$' or '@' not before
// a comparison give empty text and stay in the buffer.
TEST_F(Params, Tokens) {
    VarSet("abc", "12");
    VarSet("name", "hello");
    struct Case {
        const char* params;
        bool resolve;
        ParamKind kind;
        const char* value;
        const char* rest;
    } cases[] = {
        {"", true, ParamEnd, "", ""},
        {" ,, ", true, ParamEnd, "", ""},
        {"'a.krv' x", true, ParamText, "a.krv", "x"},
        {"\"5\"", true, ParamText, "5", ""},                // quoted numbers are text
        {"'open ended", true, ParamText, "open ended", ""}, // no closing quote
        {"\"it's\",b", true, ParamText, "it's", "b"},
        {"a.krv", true, ParamText, "", ".krv"}, // A unset; the dot stays
        {"abc + 1", true, ParamNumber, "12", "+ 1"},
        {"ABC", false, ParamName, "ABC", ""},
        {"name", true, ParamText, "hello", ""},
        {"-3 x", true, ParamNumber, "-3", "x"},
        {"-x", true, ParamOperator, "-", "x"},
        {"- 3", true, ParamOperator, "-", "3"},
        {"12abc", true, ParamText, "12abc", ""}, // digits first: not a variable
        {"<>= 1", true, ParamCompare, "<>=", "1"},
        {"@<= 1", true, ParamCompare, "@<=", "1"},
        {"=> 1", true, ParamCompare, "=", "> 1"}, // two tokens
        {"=<", true, ParamCompare, "=", "<"},
        {"@x", true, ParamText, "", "@x"}, // '@' not before a comparison
        {"* 2", true, ParamOperator, "*", "2"},
        {"%", true, ParamOperator, "%", ""},
        {"$x", true, ParamText, "", "$x"},
    };
    for (const Case& c : cases) {
        ParamBuffer() = c.params;
        std::string out = "junk";
        EXPECT_EQ(NextParam(out, c.resolve), c.kind) << c.params;
        EXPECT_EQ(out, c.value) << c.params;
        EXPECT_EQ(ParamBuffer(), c.rest) << c.params;
    }
}

TEST_F(Params, LongValuesAreCutAt767) {
    // A quoted value and a variable's value are both cut to kValueMax; "long" finds LONG because
    // names ignore case.
    ParamBuffer() = "'" + std::string(1000, 'x') + "'";
    std::string out;
    EXPECT_EQ(NextParam(out, true), ParamText);
    EXPECT_EQ(out.size(), kValueMax);
    VarSet("LONG", std::string(900, 'y'));
    ParamBuffer() = "long";
    EXPECT_EQ(NextParam(out, true), ParamText);
    EXPECT_EQ(out.size(), kValueMax);
}

TEST_F(Params, MoreParametersStopsAtCommentAndContinuation) {
    // A leading blank and comma are skipped before deciding, while a '#' comment or a ';'
    // continuation counts as no more parameters.
    for (auto [text, more] : {std::pair{"a", true},
                              {"", false},
                              {"# x", false},
                              {"; VARSET A 1", false},
                              {" , b", true}}) {
        ParamBuffer() = text;
        EXPECT_EQ(MoreParameters(), more) << text;
    }
}

} // namespace
} // namespace korva::script
