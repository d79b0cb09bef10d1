// A fresh folder in the temporary directory, removed with everything in it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace korva::test {

// Owns one uniquely named folder. Copying is deleted so that only one destructor removes it.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvane-tools-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in the buffer, so afterwards pattern holds the name of the
        // folder it made.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Uses the error_code overload so that a failed removal does not throw from the
        // destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Joins a name onto the folder and returns a string, for helpers that take string paths.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace korva::test
