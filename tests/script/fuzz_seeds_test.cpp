// The fuzz target's seed scripts reach their last line: a seed that stops early hides the
// commands after the stop from the fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/sandbox_videos.h"
#include "script_fixture.h"

namespace korva::script::test {
namespace {

TEST(FuzzSeeds, EverySeedRunsToItsLastLine) {
    const std::filesystem::path seeds = KORVA_FUZZ_SEEDS;
    // The videos the fuzz target gives every input.
    for (const auto& [name, bytes] : fuzz::SandboxVideos(KORVA_SAMPLES_DIR))
        WriteScriptFile(
            name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        int lines = 0;
        for (char c : text.str()) lines += c == '\n';
        const ScriptOutcome r = RunScript(text.str());
        ++seen;
        if (r.status == 0) continue;
        EXPECT_NE(r.report.find(At(lines)), std::string::npos)
            << entry.path().filename() << " stopped early:\n"
            << r.report;
    }
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace korva::script::test
