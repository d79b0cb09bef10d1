// The interpreter's speed on a loop of simple commands (COMPUTE, VARSET, IF, GOTO), in
// commands per second, next to the same loop in bash and in python3 on this machine. The
// interpreter should be much faster than bash and within three times of python3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/clock.h"
#include "script/program.h"

namespace {

namespace fs = std::filesystem;

// Each pass of every loop runs four commands: add, assign, compare, jump.
constexpr int64_t kCommandsPerPass = 4;

const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path made =
            fs::temp_directory_path() / ("korvane-script-bench-" + std::to_string(::getpid()));
        fs::create_directories(made);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Folder(), ignored);
        });
        return made;
    }();
    return folder;
}

std::string CountingScript(int64_t passes) {
    return "VARSET I 0\n"
           ":loop\n"
           "COMPUTE I = I + 1\n"
           "VARSET X I\n"
           "IF I < " +
           std::to_string(passes) + " GOTO 'loop'\n";
}

void BM_KorvaScript(benchmark::State& state) {
    setenv("KORVANE_HEADLESS", "1", 1);
    korva::platform::UseVirtualClock(0);
    const int64_t passes = state.range(0);
    const fs::path script = Folder() / "count.ss";
    std::ofstream(script) << CountingScript(passes);
    korva::script::RunOptions options;
    options.closingBox = false;
    for (auto _ : state) {
        korva::script::ResetInterpreter();
        if (korva::script::RunCommandLine(script.string(), options) != 0) {
            state.SkipWithError(korva::script::LastReport().c_str());
            return;
        }
    }
    state.counters["commands/s"] =
        benchmark::Counter(double(passes * kCommandsPerPass * int64_t(state.iterations())),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KorvaScript)->Arg(100000)->Unit(benchmark::kMillisecond);

// Seconds one run of a shell command takes, or a negative number when it fails.
double TimeCommand(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
    }
    const int status = ::pclose(pipe);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return status == 0 ? took.count() : -1;
}

// The loop as a program of another language. The start-up of that program (the quickest of
// a few runs with no passes) is taken off, so that only the loop is measured.
void RunExternal(benchmark::State& state, const std::string& program, const char* extension,
                 std::string (*source)(int64_t)) {
    const int64_t passes = state.range(0);
    const fs::path full = Folder() / (std::string("full") + extension);
    const fs::path empty = Folder() / (std::string("empty") + extension);
    std::ofstream(full) << source(passes);
    std::ofstream(empty) << source(0);
    double startup = 1e9;
    for (int run = 0; run < 5; ++run) {
        const double took = TimeCommand(program + " " + empty.string());
        if (took < 0) {
            state.SkipWithError((program + " is not available").c_str());
            return;
        }
        startup = std::min(startup, took);
    }
    for (auto _ : state) {
        const double loop = TimeCommand(program + " " + full.string());
        if (loop < 0) {
            state.SkipWithError((program + " failed").c_str());
            return;
        }
        state.SetIterationTime(std::max(loop - startup, 1e-6));
    }
    state.counters["commands/s"] =
        benchmark::Counter(double(passes * kCommandsPerPass * int64_t(state.iterations())),
                           benchmark::Counter::kIsRate);
}

std::string BashLoop(int64_t passes) {
    return "i=0\nn=" + std::to_string(passes) +
           "\nwhile :; do\n"
           "  i=$((i + 1))\n"
           "  x=$i\n"
           "  [ \"$i\" -lt \"$n\" ] || break\n"
           "done\n";
}

// Top-level code like a script's, so that names are looked up as a script's variables are.
std::string PythonLoop(int64_t passes) {
    return "i = 0\nn = " + std::to_string(passes) +
           "\nwhile True:\n"
           "    i = i + 1\n"
           "    x = i\n"
           "    if i < n:\n"
           "        continue\n"
           "    break\n";
}

void BM_Bash(benchmark::State& state) {
    RunExternal(state, "bash", ".sh", BashLoop);
}
BENCHMARK(BM_Bash)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Python3(benchmark::State& state) {
    RunExternal(state, "python3", ".py", PythonLoop);
}
BENCHMARK(BM_Python3)->Arg(5000000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
