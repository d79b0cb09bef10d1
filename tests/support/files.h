// Files for tests: the shared sample folder and temporary video files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korva::test {

// The folder of sample videos from an independent encoder; empty when it is absent.
std::filesystem::path SamplesDir();

std::vector<uint8_t> ReadAll(const std::filesystem::path& path);

// A file in the temporary folder that is removed with the object.
class TempFile {
  public:
    explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& suffix = ".krv");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    const char* c_str() const { return path_.c_str(); }

  private:
    std::string path_;
};

} // namespace korva::test
