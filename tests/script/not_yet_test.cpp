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
        {"SOUND 440 100", std::string(kNotYet) + "SOUND 440 100"},
        {"PRINTEND", std::string(kNotYet) + "PRINTEND"},
        {"PRINTBEGIN", std::string(kNotYet) + "PRINTBEGIN"},
        {"PRINTBEGIN 'lpt2'", std::string(kNotYet) + "PRINTBEGIN 'lpt2'"},
        {"MOUSEADD 'a' 1 2 3 4 0", kNotYet}, // bmp0 takes 0
        {"VARSET A 1; TEXTCOLOR 3", std::string(kNotYet) + "TEXTCOLOR 3"},
        // Malformed: the check of the parameter comes first.
        {"SOUND 440", "Needed a number in command:"},
        {"FILECLOSE", "Needed a variable in command:"},
        {"ENVGET X ''", "Needed a non-empty parameter in command:"},
        {"TEXT", "Needed a parameter in command:"},
        {"TEXTCOLOR 'red'", "Needed a number in command:"},
        {"ANIMATIONCLOSE 3000", "Bad animation parameter:"},
        {"FILEWRITE 5000 'x'", "Bad file parameter:"},
        {"BITMAPTEXT 9000 1 1 'x'", "Bad frame parameter:"},
        {"BITMAPTEXT 8999 1 1 'x'", "Bad frame parameter:"},
        {"MOUSEADD 'a' 1 2 3 4 9128", "Bad frame parameter:"},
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
