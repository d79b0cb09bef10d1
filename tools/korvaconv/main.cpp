// korvaconv: converts Korvane videos to PNG frames, WAV tracks or a raw RGB24 stream, and
// lists per-frame and per-track digests.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/command_line.h"
#include "tools/common/frame_walker.h"
#include "tools/common/framemd5.h"
#include "tools/common/png_file.h"
#include "tools/common/track_capture.h"

namespace {

struct Arguments {
    std::string input;
    bool framemd5 = false;
    std::string pngFolder;
    bool rgb = false;
    bool storedRows = false;
    std::string wavFolder;
};

// "15" or "14.9993": the frame rate a reader of the raw stream needs.
std::string Rate(uint32_t period) {
    // A period of zero marks an untimed video, so no rate can be derived and the division below is
    // skipped.
    if (period == 0) return "0 (untimed)";
    char text[64];
    // The period counts 10-microsecond units, so 100000 divided by it gives frames per second: a
    // period of 6667 prints as "14.9993 (100000/6667)", and %.6g drops trailing zeros, so 6667 and
    // 10000 print "14.9993" and "10".
    std::snprintf(text, sizeof text, "%.6g (100000/%u)", 100000.0 / period, period);
    return text;
}

// Lines already digested are printed even when FrameDigests fails, so a file that breaks partway
// still shows its good frames on standard output before the error goes to standard error and the
// exit status becomes 1.
int Digests(const std::string& path) {
    std::vector<std::string> lines;
    std::string error;
    const bool ok = korva::tools::FrameDigests(path, lines, error);
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
    if (!ok) {
        std::fprintf(stderr, "korvaconv: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Each file takes the track's index from DecodeTracks, and empty entries are skipped, so the names
// can have gaps, such as track0.wav and track2.wav with no track1.wav.
void WriteTracks(const Arguments& a) {
    std::filesystem::create_directories(a.wavFolder);
    const auto tracks = korva::tools::DecodeTracks(a.input);
    for (unsigned t = 0; t < tracks.size(); ++t)
        if (tracks[t])
            korva::tools::WriteWav(
                (std::filesystem::path(a.wavFolder) / ("track" + std::to_string(t) + ".wav"))
                    .string(),
                *tracks[t]);
}

// Tracks are written first and on their own, so --wav alone returns before any frame is decoded;
// otherwise one FrameWalker pass feeds both the PNG files and the raw stream.
int Convert(const Arguments& a) {
    if (!a.wavFolder.empty()) WriteTracks(a);
    if (a.pngFolder.empty() && !a.rgb) return 0;
    // KORVA_OPEN_PLAIN_HEIGHT asks for the rows as stored in interlaced and doubled files; 0 gives
    // the rows as shown.
    korva::tools::FrameWalker walker(a.input, a.storedRows ? KORVA_OPEN_PLAIN_HEIGHT : 0);
    if (!a.pngFolder.empty()) std::filesystem::create_directories(a.pngFolder);
    // The size and rate go to standard error because standard output carries only pixel bytes.
    if (a.rgb)
        std::fprintf(stderr, "korvaconv: rgb24 %ux%u, %s frames per second, %u frames\n",
                     walker.width(), walker.height(), Rate(walker.record().FramePeriod).c_str(),
                     walker.frames());
    std::vector<uint8_t> rgb;
    while (walker.next()) {
        const auto& picture = walker.picture();
        const auto palette = walker.palette();
        if (!a.pngFolder.empty()) {
            char name[48];
            std::snprintf(name, sizeof name, "frame%05u.png", walker.index());
            korva::tools::WriteIndexedPng((std::filesystem::path(a.pngFolder) / name).string(),
                                          walker.width(), walker.height(), picture, palette);
        }
        if (a.rgb) {
            // The buffer is reused from frame to frame, and each palette index i picks bytes 3i to
            // 3i+2 of the palette as its red, green and blue.
            rgb.resize(picture.size() * 3);
            for (size_t i = 0; i < picture.size(); ++i)
                for (int c = 0; c < 3; ++c) rgb[3 * i + c] = palette[3 * picture[i] + c];
            // A short write throws, and main turns that into exit status 1.
            if (std::fwrite(rgb.data(), 1, rgb.size(), stdout) != rgb.size())
                throw std::runtime_error("cannot write to standard output");
        }
    }
    // Buffered bytes may fail only at this flush, for example when the reading end of a pipe has
    // closed, so it is checked like the writes.
    if (a.rgb && std::fflush(stdout) != 0)
        throw std::runtime_error("cannot write to standard output");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Converts a Korvane video (.krv).\n"
                 "--rgb writes the frames one after another as raw RGB24 (3 bytes a pixel, "
                 "top row first) on standard output; a reader needs the frame size and rate, "
                 "which go to standard error as\n"
                 "  korvaconv: rgb24 <width>x<height>, <rate> frames per second, <n> frames",
                 "korvaconv"};
    app.set_version_flag("--version", std::string("korvaconv ") + KORVA_VERSION);
    Arguments a;
    app.add_option("file", a.input, "the video")->required();
    auto* md5 = app.add_flag("--framemd5", a.framemd5,
                             "print 'frame <index> <picture md5> <palette md5>' for each frame "
                             "(the stored rows), then 'track <t> <bytes> <md5>' for each track");
    app.add_option("--png", a.pngFolder,
                   "write each frame as a palette PNG, the file's indexes and colours, to "
                   "FOLDER/frame<index>.png")
        ->type_name("FOLDER")
        ->excludes(md5);
    app.add_flag("--rgb", a.rgb, "write raw RGB24 frames on standard output")->excludes(md5);
    app.add_option("--wav", a.wavFolder,
                   "write each sound track, as the decoder plays it, to FOLDER/track<t>.wav")
        ->type_name("FOLDER")
        ->excludes(md5);
    app.add_flag("--stored-rows", a.storedRows,
                 "interlaced and doubled files: the rows as stored, not as shown");
    // A status comes back when the run should end here, for help, version or a bad command line,
    // and it becomes the exit status.
    if (const auto status = korva::tools::ParseCommandLine(app, argc, argv)) return *status;
    try {
        // --framemd5 excludes --png, --rgb and --wav, so nothing else can be asked for alongside
        // it.
        if (a.framemd5) return Digests(a.input);
        // Usage mistakes exit with 2; failures while working exit with 1 from the catch below.
        if (a.pngFolder.empty() && !a.rgb && a.wavFolder.empty()) {
            std::fprintf(stderr,
                         "korvaconv: nothing to do: give --framemd5, --png, --rgb or --wav\n");
            return 2;
        }
        // Raw pixels would only garble a terminal.
        if (a.rgb && ::isatty(STDOUT_FILENO)) {
            std::fprintf(stderr, "korvaconv: --rgb writes raw pixels: send standard output to a "
                                 "file or a pipe\n");
            return 2;
        }
        return Convert(a);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvaconv: %s\n", e.what());
        return 1;
    }
}
