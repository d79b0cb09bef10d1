// COMPUTEABS, COMPUTESQRT, RANDOM and RANDOMIZE.
#include <gtest/gtest.h>

#include <string>

#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::RunScript;

// Result runs one command as a whole script, with the newline the reader needs, and returns the
// text of X, which each command tested here writes. A failed status is only recorded with the line
// and report, so X is still read and compared.
std::string Result(const std::string& line) {
    const auto outcome = RunScript(line + "\n");
    EXPECT_EQ(outcome.status, 0) << line << "\n" << outcome.report;
    return VarGet("X");
}

TEST(Numbers, AbsoluteValue) {
    const struct {
        const char* n;
        const char* abs;
    } cases[] = {{"-5", "5"},
                 {"5", "5"},
                 {"0", "0"},
                 {"-2147483647", "2147483647"},
                 {"-2147483648", "-2147483648"}}; // has no positive counterpart
    // Each case builds a line such as "COMPUTEABS X -5" and compares the text of X, so a stray
    // sign or padding would fail too. For the last case, 2147483648 does not fit in 32 bits, so
    // the minimum comes back unchanged.
    for (const auto& c : cases) EXPECT_EQ(Result(std::string("COMPUTEABS X ") + c.n), c.abs);
}

TEST(Numbers, SquareRootRoundsItsLastHalving) {
    const struct {
        const char* n;
        const char* root;
    } cases[] = {{"0", "0"},
                 {"1", "1"},
                 {"2", "2"},
                 {"10", "3"},
                 {"12", "4"},
                 {"16", "4"},
                 {"24", "5"},
                 {"99", "10"},
                 {"4294967295", "65536"},
                 {"-1", "65536"}, // read as unsigned
                 {"1000000", "1000"},
                 {"2147483647", "46341"}};
    // These results are not the plain floor of the root. 2 gives 2 and 12 gives 4, while 10 gives
    // 3 and 16 gives exactly 4. 4294967295 gives 65536, one above the floor of 65535.99. -1 gives
    // the same answer because its 32 bits are that value.
    for (const auto& c : cases)
        EXPECT_EQ(Result(std::string("COMPUTESQRT X ") + c.n), c.root) << c.n;
}

// RandomSeed and RandomNext are called directly, outside any script, so the exact series from seed
// 1 is checked with nothing in between.
TEST(Numbers, GeneratorFollowsItsSeed) {
    // The multiplier 214013 and increment 2531011 from seed 1.
    RandomSeed(1);
    for (uint32_t expected : {41u, 18467u, 6334u, 26500u, 19169u, 15724u})
        EXPECT_EQ(RandomNext(), expected);
}

TEST(Numbers, RandomizeRepeatsTheSeries) {
    RunScript("RANDOMIZE 77\nRANDOM A 1000\nRANDOM B 1000\n"
              "RANDOMIZE 77\nRANDOM C 1000\nRANDOM D 1000\n");
    EXPECT_EQ(VarGet("A"), VarGet("C"));
    EXPECT_EQ(VarGet("B"), VarGet("D"));
    // Without this check, two RANDOM commands that wrote nothing would leave A and C both empty
    // and still pass the equality above.
    EXPECT_NE(VarGet("A"), "");
    // Seed 1 gives 41 first: 41 * 32768 / 32767 is 41.
    EXPECT_EQ(Result("RANDOMIZE 1\nRANDOM X 32767"), "41");
}

TEST(Numbers, RandomStaysWithinItsRange) {
    // The loop runs 200 times per limit; every result must lie in 0..n.
    for (int n : {0, 1, 9, 32767, 100000}) {
        const auto outcome =
            RunScript("VARSET I 0\nVARSET BAD 0\n:loop\nRANDOM R " + std::to_string(n) +
                      "\nIF R < 0 VARSET BAD 1\nIF R > " + std::to_string(n) +
                      " VARSET BAD 1\nCOMPUTE I = I + 1\nIF I < 200 GOTO 'loop'\n");
        // A failed run could leave BAD at its starting "0" and look like a pass, so the loop stops
        // here instead.
        ASSERT_EQ(outcome.status, 0) << outcome.report;
        EXPECT_EQ(VarGet("BAD"), "0") << n;
    }
    // n + 1 wraps to 0 for -1, so the product is 0.
    EXPECT_EQ(Result("RANDOM X -1"), "0");
    // Large ranges reach their upper part: in 32 bits the product wrapped, and a million
    // never gave more than 131071.
    const auto wide = RunScript("RANDOMIZE 5\nVARSET I 0\nVARSET HIGH 0\n:loop\n"
                                "RANDOM R 1000000\nIF R > 500000 VARSET HIGH 1\n"
                                "COMPUTE I = I + 1\nIF I < 200 GOTO 'loop'\n");
    // RANDOMIZE 5 fixes the series, so whether any of the 200 draws passes 500000 is the same on
    // every run.
    ASSERT_EQ(wide.status, 0) << wide.report;
    EXPECT_EQ(VarGet("HIGH"), "1");
}

// Each line either has text where a number belongs or, in "COMPUTESQRT X", no number at all. Both
// must stop the script with the same report.
TEST(Numbers, ParameterChecks) {
    for (const char* line :
         {"COMPUTEABS X 'a'", "COMPUTESQRT X", "RANDOM X 'ten'", "RANDOMIZE 'x'"}) {
        const auto outcome = RunScript(std::string(line) + "\n");
        EXPECT_NE(outcome.status, 0) << line;
        EXPECT_NE(outcome.report.find("Needed a number in command:"), std::string::npos)
            << line << "\n"
            << outcome.report;
    }
}

} // namespace
} // namespace korva::script
