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

#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "script/file_slots.h"
#include "script/program.h"
#include "tools/writer/audio_writer.h"
#include "tools/writer/picture_encoder.h"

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

// Videos every input finds in its folder: two small ones made here (one with a ring frame
// and sound) and the shared samples when they are there.
using Videos = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

std::vector<uint8_t> SmallVideo(bool ring) {
    constexpr uint32_t kSide = 16, kFrames = 5;
    std::vector<korva::writer::Picture> pictures(kFrames);
    korva::writer::EncodeOptions o;
    o.ringFrame = ring;
    if (ring) {
        o.audioFormat[0] = korva::writer::kAudioExists | 11025;
        o.audio.resize(kFrames);
    }
    for (uint32_t f = 0; f < kFrames; ++f) {
        auto& p = pictures[f];
        p.pixels.resize(kSide * kSide);
        for (uint32_t i = 0; i < kSide * kSide; ++i) p.pixels[i] = uint8_t((i + f * 5) % 200);
        for (size_t i = 0; i < 768; ++i) p.palette6[i] = uint8_t((i * (f + 1)) % 64);
        if (ring) o.audio[f][0].assign(739, uint8_t(0x80 + f));
    }
    return korva::writer::WriteVideo(korva::writer::EncodePictures(kSide, kSide, pictures, o));
}

const Videos& TheVideos() {
    static const Videos videos = [] {
        Videos v{{"clip.krv", SmallVideo(false)}, {"ring.krv", SmallVideo(true)}};
        std::error_code ignored;
        const fs::path samples = KORVA_SAMPLES_DIR;
        for (const auto& entry : fs::directory_iterator(samples, ignored)) {
            if (entry.path().extension() != ".krv") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            v.emplace_back(entry.path().filename().string(), std::move(bytes));
        }
        return v;
    }();
    return videos;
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
