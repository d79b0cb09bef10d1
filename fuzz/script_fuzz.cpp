// Runs arbitrary text as a script: loading, labels, dispatch, parameters, variables and every
// command that exists must end normally or with a report, never crash, hang or reach files
// outside the private folder the script runs in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "fuzz/sandbox_videos.h"
#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "script/file_slots.h"
#include "script/program.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderPrefix = "korvane-script-fuzz-";

// libFuzzer leaves without running exit handlers, so each run clears the folders of runs
// that are gone, known by the process number in their names.
void RemoveStaleFolders(const fs::path& temp) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(temp, ignored)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kFolderPrefix)) continue;
        const std::string pid = name.substr(kFolderPrefix.size());
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (!fs::exists("/proc/" + pid)) fs::remove_all(entry.path(), ignored);
    }
}

// The folder is made once; scripts find only it (the file sandbox) and start in it.
const fs::path& Folder() {
    static const fs::path folder = [] {
        setenv("KORVANE_HEADLESS", "1", 1);
        korva::platform::UseVirtualClock(0);
        const fs::path temp = fs::temp_directory_path();
        RemoveStaleFolders(temp);
        const fs::path made = temp / (std::string(kFolderPrefix) + std::to_string(::getpid()));
        fs::remove_all(made);
        fs::create_directories(made);
        korva::script::SetFileSandbox(made.string());
        return made;
    }();
    return folder;
}

using korva::fuzz::Videos;

const Videos& TheVideos() {
    return korva::fuzz::SandboxVideos(KORVA_SAMPLES_DIR);
}

// Files an earlier input made (debug files, created files) must not change how this one runs;
// the videos stay, written again only when an input changed them.
void EmptyFolder(const fs::path& folder) {
    std::error_code ignored;
    const Videos& videos = TheVideos();
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        bool video = false;
        for (const auto& [videoName, bytes] : videos) video = video || name == videoName;
        if (!video || !entry.is_regular_file(ignored)) fs::remove_all(entry.path(), ignored);
    }
    for (const auto& [name, bytes] : videos) {
        const fs::path path = folder / name;
        if (fs::is_regular_file(path, ignored) && fs::file_size(path, ignored) == bytes.size())
            continue;
        fs::remove_all(path, ignored);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

fs::path startFolder;

} // namespace

// Inputs run inside the private folder, so crash reproducers would land there and vanish
// with it: unless told otherwise they go to the folder the run started in.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    startFolder = fs::current_path();
    for (int i = 1; i < *argc; ++i) {
        if (std::string_view((*argv)[i]).starts_with("-artifact_prefix=")) return 0;
    }
    static std::string prefix = "-artifact_prefix=" + startFolder.string() + "/";
    static std::vector<char*> arguments((*argv), (*argv) + *argc);
    arguments.insert(arguments.begin() + 1, prefix.data());
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& folder = Folder();
    if (::chdir(folder.c_str()) != 0) std::abort();
    EmptyFolder(folder);
    {
        std::ofstream script(folder / "main.ss", std::ios::binary);
        script.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    korva::script::ResetInterpreter();
    korva::script::RunOptions options;
    options.stepLimit = 2000;
    options.closingBox = false;
    korva::script::RunCommandLine("main.ss", options);
    // The boxes the run showed are not needed again.
    korva::platform::headless::ForgetBoxes();
    // Corpus paths given relative to where the run started must keep working.
    if (::chdir(startFolder.c_str()) != 0) std::abort();
    return 0;
}
