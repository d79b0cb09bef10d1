/*
 * Runs test scripts inside one temporary folder that ScriptFolder creates on first use and deletes
 * at program exit. WriteScriptFile puts files in that folder, and RunScript writes test.ss there
 * before handing its command line to RunLine. RunLine moves into the folder, switches to a virtual
 * clock and resets the interpreter. It then collects printed text and an optional trace into a
 * ScriptOutcome and returns to the caller's directory. RunWithInput first prepares the headless
 * screen and the replayed input. WatchedPipe's thread keeps reopening its FIFO so that a blocked
 * open returns.
 */
#include "script_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "display/korva_display.h"
#include "platform/clock.h"
#include "platform/input_script.h"
#include "script/interpreter.h"
#include "script/state.h"

namespace korva::script::test {
namespace {

// Text sink callback: `user` is the string given to SetTextSink (here outcome.out), and each piece
// is appended in order.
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

// The folder scripts run in, removed with everything in it when the tests end.
struct Folder {
    std::string path;
    // Sets KORVANE_HEADLESS before any script runs. If mkdtemp fails, path stays empty and the
    // destructor removes nothing.
    Folder() {
        ::setenv("KORVANE_HEADLESS", "1", 1);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvascript_test_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

const std::string& ScriptFolder() {
    // Function-local static: built on the first call and destroyed at exit, which removes the
    // folder and its contents.
    static const Folder folder;
    return folder.path;
}

void WriteScriptFile(std::string_view name, std::string_view text) {
    std::ofstream out(ScriptFolder() + "/" + std::string(name), std::ios::binary);
    out.write(text.data(), std::streamsize(text.size()));
}

ScriptOutcome RunLine(std::string_view commandLine, bool trace, RunOptions options) {
    const std::string& folder = ScriptFolder();
    char previous[4096];
    // Saved so the caller's directory can be restored afterwards. If getcwd fails, the directory
    // stays changed.
    const bool hadCwd = ::getcwd(previous, sizeof previous) != nullptr;
    if (::chdir(folder.c_str()) != 0) return {-1, "cannot enter " + folder, {}, {}};
    platform::UseVirtualClock(100000);
    ResetInterpreter();
    ScriptOutcome outcome;
    SetTextSink(Capture, &outcome.out);
    const std::string traceName = "trace.txt";
    // Deletes any old trace so that a trace from an earlier run is never read back as this run's.
    std::remove((folder + "/" + traceName).c_str());
    if (trace) options.debugFile = traceName;
    // Forced off whatever the caller passed.
    options.closingBox = false;
    outcome.status = RunCommandLine(commandLine, options);
    outcome.report = LastReport();
    if (trace) outcome.trace = ReadFile(folder + "/" + traceName);
    // Cleared because the sink points at this local outcome, which goes away once it is returned.
    SetTextSink(nullptr, nullptr);
    // A failed return to the previous directory overrides the script's status with -1.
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

WatchedPipe::WatchedPipe(std::filesystem::path path) : path_(std::move(path)) {
    made_ = ::mkfifo(path_.c_str(), 0644) == 0;
    if (!made_) return;
    waker_ = std::thread([this] {
        using namespace std::chrono_literals;
        // Grace period of up to 250 × 20 ms = 5 s before the first wake. Destruction cuts it
        // short.
        for (int waited = 0; waited < 250 && !stop_; ++waited) std::this_thread::sleep_for(20ms);
        // Opening both ends at once completes any open waiting for the other one.
        while (!stop_) {
            // Set before every open, so Waited() becomes true once the grace period ends, even if
            // no open was waiting.
            waking_ = true;
            const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(20ms);
        }
    });
}

WatchedPipe::~WatchedPipe() {
    stop_ = true;
    // Both loops check stop_ every 20 ms, so the join returns within about that time.
    if (waker_.joinable()) waker_.join();
}

ScriptOutcome RunWithInput(const std::string& script, const std::string& input, RunOptions options,
                           const platform::HeadlessScreenOptions& screen,
                           const std::function<void()>& alsoDuring) {
    platform::headless::Use(screen);
    while (KorvaDisplayKeyWaiting()) KorvaDisplayGetKey();
    std::vector<platform::InputStep> steps;
    std::string error;
    // EXPECT rather than ASSERT: a bad input text records a failure, and the run still goes ahead
    // with the steps that were parsed.
    EXPECT_TRUE(platform::ParseInputScript(input, "input", steps, error)) << error;
    platform::UseVirtualClock(100000);
    platform::headless::Replay(std::move(steps));
    // Runs after the replay is queued and before the script starts.
    if (alsoDuring) alsoDuring();
    return RunScript(script, {}, false, options);
}

} // namespace korva::script::test
