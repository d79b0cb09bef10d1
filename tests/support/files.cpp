/*
 * Finds the sample folder, reads whole files, and makes temporary files that are deleted together
 * with their TempFile.
 */
#include "tests/support/files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace korva::test {

std::filesystem::path SamplesDir() {
    std::filesystem::path dir = KORVA_SAMPLES_DIR;
    // A non-empty KORVANE_SAMPLES overrides the built-in folder.
    if (const char* env = std::getenv("KORVANE_SAMPLES"); env && *env) dir = env;
    // A folder without manifest.json counts as absent.
    return std::filesystem::exists(dir / "manifest.json") ? dir : std::filesystem::path{};
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempFile::TempFile(const std::vector<uint8_t>& bytes, const std::string& suffix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string() + suffix;
    // The suffix length tells mkstemps to keep the trailing suffix and replace only the six X
    // before it.
    int fd = mkstemps(pattern.data(), int(suffix.size()));
    if (fd >= 0) {
        [[maybe_unused]] auto written = ::write(fd, bytes.data(), bytes.size());
        ::close(fd);
    }
    path_ = pattern;
}

TempFile::~TempFile() {
    std::filesystem::remove(path_);
}

} // namespace korva::test
