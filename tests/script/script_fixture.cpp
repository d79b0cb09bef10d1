#include "script_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "script/interpreter.h"
#include "script/state.h"

namespace korva::script::test {
namespace {

void Capture(std::string_view text, void* user) {
    static_cast<std::string*>(user)->append(text);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

const std::string& ScriptFolder() {
    static const std::string folder = [] {
        ::setenv("KORVANE_HEADLESS", "1", 1);
        char pattern[] = "/tmp/korvascript_test_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        // The folder goes with the test program, so that no run leaves anything behind.
        static char removeAtExit[sizeof pattern];
        if (made) {
            std::memcpy(removeAtExit, made, sizeof removeAtExit);
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(removeAtExit, ignored);
            });
        }
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void WriteScriptFile(std::string_view name, std::string_view text) {
    std::ofstream out(ScriptFolder() + "/" + std::string(name), std::ios::binary);
    out.write(text.data(), std::streamsize(text.size()));
}

ScriptOutcome RunLine(std::string_view commandLine, bool trace, RunOptions options) {
    const std::string& folder = ScriptFolder();
    char previous[4096];
    const bool hadCwd = ::getcwd(previous, sizeof previous) != nullptr;
    if (::chdir(folder.c_str()) != 0) return {-1, "cannot enter " + folder, {}, {}};
    platform::UseVirtualClock(100000);
    ResetInterpreter();
    ScriptOutcome outcome;
    SetTextSink(Capture, &outcome.out);
    const std::string traceName = "trace.txt";
    std::remove((folder + "/" + traceName).c_str());
    if (trace) options.debugFile = traceName;
    options.closingBox = false;
    outcome.status = RunCommandLine(commandLine, options);
    outcome.report = LastReport();
    if (trace) outcome.trace = ReadFile(folder + "/" + traceName);
    SetTextSink(nullptr, nullptr);
    if (hadCwd && ::chdir(previous) != 0) outcome.status = -1;
    return outcome;
}

ScriptOutcome RunScript(std::string_view text, std::string_view args, bool trace,
                        RunOptions options) {
    WriteScriptFile("test.ss", text);
    std::string line = "test.ss";
    if (!args.empty()) {
        line += ' ';
        line += args;
    }
    return RunLine(line, trace, options);
}

} // namespace korva::script::test
