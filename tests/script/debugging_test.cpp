// DEBUGFILE and DEBUGTEXT.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using test::RunScript;
using test::ScriptFolder;

// Reads a file from the script folder byte for byte, so the "\r\n" line ends in the trace can be
// checked.
std::string ReadBack(const std::string& name) {
    std::ifstream in(ScriptFolder() + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Debugging, TextGoesToTheTraceBetweenLineEnds) {
    const auto outcome = RunScript("DEBUGFILE 'dbg1.txt'\n"
                                   "DEBUGTEXT 'hello there'\n"
                                   "DEBUGFILE ''\n"
                                   "DEBUGTEXT 'after'\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    const std::string trace = ReadBack("dbg1.txt");
    // DEBUGTEXT writes its text with a "\r\n" before and after it.
    EXPECT_NE(trace.find("\r\nhello there\r\n"), std::string::npos) << trace;
    // DEBUGFILE with an empty name ends tracing, so later text goes nowhere.
    EXPECT_EQ(trace.find("after"), std::string::npos) << trace;
}

// Opening a second trace file closes the first one, and later output goes only to the new file.
TEST(Debugging, ANewFileEndsTheOldOne) {
    RunScript("DEBUGFILE 'dbg2.txt'\nDEBUGTEXT 'first'\n"
              "DEBUGFILE 'dbg3.txt'\nDEBUGTEXT 'second'\n");
    const std::string first = ReadBack("dbg2.txt");
    const std::string second = ReadBack("dbg3.txt");
    EXPECT_NE(first.find("first"), std::string::npos);
    EXPECT_EQ(first.find("second"), std::string::npos);
    EXPECT_NE(second.find("second"), std::string::npos);
}

TEST(Debugging, TraceRecordsTheCommandsAndAssignments) {
    const auto outcome = RunScript("DEBUGFILE 'dbg4.txt'\nSTRLENGTH X 'abc'\nDEBUGFILE ''\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    const std::string trace = ReadBack("dbg4.txt");
    EXPECT_NE(trace.find("STRLENGTH"), std::string::npos) << trace;
    // The trace shows an assignment as NAME="value"; here STRLENGTH of 'abc' gives 3.
    EXPECT_NE(trace.find("X=\"3\""), std::string::npos) << trace;
}

// Without a debug file, or when it cannot be made, the script just goes on.
TEST(Debugging, NoFileMeansNoTraceAndNoError) {
    // DEBUGFILE into a folder that does not exist fails quietly: no file stays open, and the
    // VARSET on the next line still runs.
    const auto outcome = RunScript("DEBUGTEXT 'nobody listens'\n"
                                   "DEBUGFILE 'no/such/folder/x.txt'\n"
                                   "DEBUGTEXT 'still nobody'\n"
                                   "VARSET DONE 1\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("DONE"), "1");
    EXPECT_FALSE(DebugFileOpen());
}

TEST(Debugging, ParameterChecks) {
    // Either command with no parameter stops the script with the same report.
    for (const char* line : {"DEBUGTEXT", "DEBUGFILE"}) {
        const auto outcome = RunScript(std::string(line) + "\n");
        EXPECT_NE(outcome.report.find("Needed a parameter in command:"), std::string::npos)
            << line << "\n"
            << outcome.report;
    }
}

} // namespace
} // namespace korva::script
