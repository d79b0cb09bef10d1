// Runs script texts headless with a virtual clock and shows what came of them.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "platform/headless/screen.h"
#include "script/program.h"

namespace korva::script::test {

struct ScriptOutcome {
    int status = 0;
    std::string report; // LastReport(): the text of the fatal report's box
    std::string trace;  // the debug file, when the run was traced
    std::string out;    // text printed (listings, TEXT)
};

// Writes `text` as test.ss into a temporary folder, makes that folder current, resets the
// interpreter and runs "test.ss" plus `args`. Variables stay readable (VarGet) until the next
// run. With `trace`, the run writes a debug trace from its first command.
ScriptOutcome RunScript(std::string_view text, std::string_view args = {}, bool trace = false,
                        RunOptions options = {});

// RunScript with the user's hands played from an input file's text (as --input does), on a
// fresh headless screen: nothing a previous run left unread reaches it. `alsoDuring` may
// schedule more of the user's hands before the run starts.
ScriptOutcome RunWithInput(const std::string& script, const std::string& input,
                           RunOptions options = {},
                           const platform::HeadlessScreenOptions& screen = {},
                           const std::function<void()>& alsoDuring = {});

// A file's whole contents, written and read back as bytes.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The parts one after another, for scripts and input files built in a test.
template <typename... Parts> std::string Cat(const Parts&... parts) {
    std::string text;
    (text += ... += parts);
    return text;
}

// Runs a command line as given (the script files written beforehand), in the same folder.
ScriptOutcome RunLine(std::string_view commandLine, bool trace = false, RunOptions options = {});

// Writes a file into the folder scripts run in (for CALL and file commands).
void WriteScriptFile(std::string_view name, std::string_view text);
// The folder scripts run in.
const std::string& ScriptFolder();

// A named pipe that nothing has open. While the watch lives, an open that waits on the pipe
// for its other end is woken after some seconds, and Waited() tells that the time ran out: a
// command that would wait for ever fails its test instead of hanging it.
class WatchedPipe {
  public:
    explicit WatchedPipe(std::filesystem::path path);
    ~WatchedPipe();
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;
    bool Made() const { return made_; }
    bool Waited() const { return waking_; }

  private:
    std::filesystem::path path_;
    bool made_ = false;
    std::atomic<bool> stop_{false}, waking_{false};
    std::thread waker_;
};

// The location lines that end a fatal report made at `line` of `file`.
inline std::string At(int line, std::string_view file = "test.ss") {
    return "  In script file: " + std::string(file) + "  At line number: " + std::to_string(line) +
           ".\r\n";
}

} // namespace korva::script::test
