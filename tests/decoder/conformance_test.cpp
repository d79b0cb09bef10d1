// Every sample from the independent encoder decodes to the manifest's digests; every
// corrupt sample is refused or stopped, never crashes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/files.h"
#include "tools/common/framemd5.h"

namespace korva::test {
namespace {

struct Expected {
    std::string file;
    std::vector<std::string> frames;
};

// The manifest is JSON; the fields read here are plain quoted strings, and the frame
// and track lines of a file come after its name and before the next one.
std::vector<Expected> ReadManifest(const std::filesystem::path& dir,
                                   std::vector<std::string>& corrupt) {
    std::ifstream in(dir / "manifest.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    const size_t corruptAt = json.find("\"corrupt\"");
    static const std::regex item(
        R"re("file"\s*:\s*"([^"]+)"|"((?:frame \d+ [0-9a-f]{32}|track \d+ \d+) [0-9a-f]{32})")re");
    std::vector<Expected> valid;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), item);
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        if (m[1].matched && size_t(m.position()) > corruptAt)
            corrupt.push_back(m[1]);
        else if (m[1].matched)
            valid.push_back({m[1], {}});
        else if (!valid.empty())
            valid.back().frames.push_back(m[2]);
    }
    return valid;
}

TEST(Conformance, SamplesDecodeToTheManifestPicturesPalettesAndTracks) {
    const auto dir = SamplesDir();
    if (dir.empty()) GTEST_SKIP() << "sample folder not found";
    std::vector<std::string> corrupt;
    const auto samples = ReadManifest(dir, corrupt);
    ASSERT_GE(samples.size(), 10u);
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.file);
        std::vector<std::string> lines;
        std::string error;
        EXPECT_TRUE(tools::FrameDigests((dir / sample.file).string(), lines, error)) << error;
        EXPECT_EQ(lines, sample.frames);
    }
}

TEST(Conformance, CorruptSamplesAreRefusedOrStopped) {
    const auto dir = SamplesDir();
    if (dir.empty()) GTEST_SKIP() << "sample folder not found";
    std::vector<std::string> corrupt;
    ReadManifest(dir, corrupt);
    ASSERT_FALSE(corrupt.empty());
    for (const auto& name : corrupt) {
        SCOPED_TRACE(name);
        std::vector<std::string> lines;
        std::string error;
        EXPECT_FALSE(tools::FrameDigests((dir / name).string(), lines, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace korva::test
