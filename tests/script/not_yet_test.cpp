// The commands not available yet: parameters checked as their table rows say, then a stop
// that names the command.
#include <gtest/gtest.h>

#include <string>

#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::RunScript;

constexpr const char* kNotYet = "Command not available yet:\r\n    ";

TEST(NotYet, ChecksParametersThenStops) {
    const struct {
        const char* line;
        std::string message;
    } cases[] = {
        // Well-formed: the report quotes the command.
        {"ANIMATIONTRACKS 2", std::string(kNotYet) + "ANIMATIONTRACKS 2"},
        {"ANIMATIONLIST", std::string(kNotYet) + "ANIMATIONLIST"},
        {"ANIMATIONLOADTOBITMAP 'f.krv' A B C", kNotYet}, // repeated names
        {"VARSET A 1; ANIMATIONTRACKS 3", std::string(kNotYet) + "ANIMATIONTRACKS 3"},
        // Malformed: the check of the parameter comes first.
        {"ANIMATIONTRACKS", "Needed a number in command:"},
        {"ANIMATIONFRAMES", "Needed a variable in command:"},
        {"ANIMATIONPLAY R 1 2 3 4 ''", "Needed a non-empty parameter in command:"},
        {"ANIMATIONOPEN R 1", "Needed a parameter in command:"},
        {"ANIMATIONTRACKS 'red'", "Needed a number in command:"},
        {"ANIMATIONCLOSE 3000", "Bad animation parameter:"},
        {"ANIMATIONTOBITMAP 3000 9000", "Bad animation parameter:"},
        {"ANIMATIONLOADTOBITMAP 'f.krv' A 'b'", "Needed a variable in command:"},
    };
    for (const auto& c : cases) {
        const auto outcome = RunScript(std::string(c.line) + "\nVARSET AFTER 1\n");
        EXPECT_NE(outcome.status, 0) << c.line;
        EXPECT_NE(outcome.report.find(c.message), std::string::npos) << c.line << "\n"
                                                                     << outcome.report;
        EXPECT_EQ(VarGet("AFTER"), "") << c.line; // the script stopped there
    }
}

TEST(NotYet, NoAnimationsExist) {
    for (int slot : {0, 31}) EXPECT_FALSE(AnimationSlotInUse(slot));
}

} // namespace
} // namespace korva::script
