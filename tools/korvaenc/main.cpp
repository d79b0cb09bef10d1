// korvaenc: makes a Korvane video from PNG frames and sound files.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "tools/common/command_line.h"
#include "tools/common/progress.h"
#include "tools/common/sound_file.h"
#include "tools/korvaenc/source_frames.h"
#include "tools/writer/video_encoder.h"

namespace {

using korva::writer::HeightMode;
using korva::writer::PaletteMode;

struct Arguments {
    std::vector<std::string> frames;
    std::string output;
    double fps = 15;
    int frameMs = 0;
    bool untimed = false;
    std::vector<std::string> sounds;
    bool compressSound = false;
    bool ring = false;
    bool interlaced = false;
    bool doubled = false;
    int quality = 100;
    PaletteMode palette = PaletteMode::Scenes;
    bool dither = false;
    bool freeSystemColours = false;
    unsigned passes = 2;
    // By default the progress bar shows only when standard error is a terminal; --progress or
    // --no-progress overrides this.
    bool progress = korva::tools::StderrIsTerminal();
};

// The bytes first go to path + ".partial", which is truncated if it exists; the rename runs only
// after the inner scope has closed the stream.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Written beside the target and renamed, so a failed run leaves no half file behind.
    const std::string partial = path + ".partial";
    {
        // errno is cleared so the message reports the open's own failure and not a value left over
        // from earlier calls.
        errno = 0;
        std::ofstream out(partial, std::ios::binary);
        if (!out) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A failed flush removes the partial file, and errno is saved first because the remove may
        // change it.
        if (!out.flush()) {
            const int error = errno;
            std::filesystem::remove(partial);
            throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    // When the rename fails, the partial file is removed too, so the target keeps whatever it held
    // before.
    if (ec) {
        std::filesystem::remove(partial);
        throw std::runtime_error("cannot write " + path + ": " + ec.message());
    }
}

// Steps run in a set order: the output is checked against every input, the frames are read,
// cropping is warned about, sounds are read, and then the video is encoded and written. Warnings
// print only after the bar finishes, so the bar cannot overwrite them.
int Run(const Arguments& a) {
    korva::tools::ProgressBar bar("korvaenc", a.progress);
    std::vector<std::string> warnings;

    const std::vector<std::string> paths = korva::tools::ExpandFrameList(a.frames);
    // Writing the video over one of its own frames or sounds would lose it: the same file
    // under any spelling or link is refused before anything is read.
    for (const std::vector<std::string>* inputs : {&paths, &a.sounds}) {
        for (const std::string& input : *inputs) {
            std::error_code ec;
            // This is false when the two are different files, and also when the output does not
            // exist yet, since the error code then holds the error and false comes back; a new
            // output always passes.
            if (std::filesystem::equivalent(a.output, input, ec)) {
                std::fprintf(stderr, "korvaenc: the output %s is the input %s; nothing written\n",
                             a.output.c_str(), input.c_str());
                return 2;
            }
        }
    }
    korva::writer::SourceFrames frames = korva::tools::ReadFrames(
        paths, warnings, [&](size_t done, size_t total) { bar.update("reading", done, total); });

    // The format shows whole 4x4 blocks only: what lies beyond them is not stored, and the
    // user is told which columns and rows go instead of losing them without a word.
    {
        // Interlaced and doubled files store every other row, so only half the height is cut into
        // 4-row blocks.
        const bool halfRows = a.interlaced || a.doubled;
        const uint32_t coded = halfRows ? frames.height / 2 : frames.height;
        // A height of 202 interlaced gives 101 coded rows, of which 100 fit in blocks; that
        // doubles to 200 kept rows, so rows 200-201 are lost. Full height gives 202/4*4 = 200 as
        // well.
        const uint32_t keptRows = coded / 4 * 4 * (halfRows ? 2 : 1);
        const uint32_t keptColumns = frames.width / 4 * 4;
        // A single lost column or row shows as one number, such as "rows 200", and a span shows as
        // "columns 318-319".
        auto span = [](const char* what, uint32_t from, uint32_t to) {
            return std::string(what) + " " + std::to_string(from) +
                   (to > from ? "-" + std::to_string(to) : std::string());
        };
        std::string lost;
        if (keptColumns < frames.width) lost = span("columns", keptColumns, frames.width - 1);
        if (keptRows < frames.height)
            lost += (lost.empty() ? "" : " and ") + span("rows", keptRows, frames.height - 1);
        if (!lost.empty())
            warnings.push_back("the video shows whole 4x4 blocks only: " + lost +
                               " of every frame are not stored");
    }

    // A non-empty indexed list means palette PNGs were read, and dithering applies only to
    // true-colour frames.
    if (a.dither && !frames.indexed.empty())
        warnings.push_back("--dither changes nothing: palette frames keep their own indexes");

    std::vector<korva::writer::TrackSamples> tracks;
    // Each sound's samples are moved into its track. main has already limited the count to 7.
    for (const std::string& path : a.sounds) {
        korva::tools::Sound s = korva::tools::ReadSound(path);
        tracks.push_back({s.rate, s.channels, s.bits, std::move(s.samples)});
    }

    korva::writer::EncoderSettings s;
    // The timing options exclude one another, so at most one is given; with none, the default of
    // 15 fps is converted.
    s.frameTiming = a.untimed       ? 0
                    : a.frameMs > 0 ? a.frameMs
                                    : korva::writer::FrameTimingForRate(a.fps);
    s.ringFrame = a.ring;
    // --interlaced and --doubled exclude each other on the command line, so only one of the two
    // can be set.
    s.height = a.interlaced ? HeightMode::Interlaced
               : a.doubled  ? HeightMode::Doubled
                            : HeightMode::Full;
    s.quality = a.quality;
    s.compressedSound = a.compressSound;
    s.palette = a.palette;
    s.dither = a.dither;
    s.freeSystemColours = a.freeSystemColours;
    s.passes = a.passes;
    // The callback holds bar by reference, which is fine because bar lives until Run returns,
    // after EncodeVideo is done.
    s.progress = [&](const std::string& stage, size_t done, size_t total) {
        bar.update(stage, done, total);
    };
    korva::writer::EncodeReport report;
    std::vector<uint8_t> file = korva::writer::EncodeVideo(frames, tracks, s, &report);
    // If writing fails, the throw skips the warnings, and main reports the error instead.
    WriteFile(a.output, file);
    bar.finish();
    warnings.insert(warnings.end(), report.warnings.begin(), report.warnings.end());
    for (const std::string& w : warnings)
        std::fprintf(stderr, "korvaenc: warning: %s\n", w.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes a Korvane video (.krv) from PNG frames and sound files.\n"
                 "Palette PNGs keep their indexes and colours; true-colour PNGs are reduced to "
                 "256 colours.",
                 "korvaenc"};
    app.set_version_flag("--version", std::string("korvaenc ") + KORVA_VERSION);
    Arguments a;
    app.add_option("frames", a.frames,
                   "PNG frames, or folders of them (taken in natural order: f2 before f10)")
        ->required();
    app.add_option("-o,--output", a.output, "the video to write")->type_name("FILE")->required();
    auto* fps = app.add_option("--fps", a.fps, "frames per second (default 15)")
                    ->check(korva::tools::Between(0.01, 1000));
    auto* ms = app.add_option("--frame-ms", a.frameMs, "milliseconds per frame instead")
                   ->check(korva::tools::Between(1, 1000000, true));
    auto* untimed = app.add_flag("--untimed", a.untimed, "no frame timing (as fast as decoded)");
    // These excludes let at most one of --fps, --frame-ms and --untimed be given.
    fps->excludes(ms)->excludes(untimed);
    ms->excludes(untimed);
    app.add_option("-s,--sound", a.sounds,
                   "a sound file for the next track (up to 7; any rate, 8 or 16 bits, mono or "
                   "stereo)")
        ->type_name("FILE")
        ->check(korva::tools::ExistingFileName());
    app.add_flag("--compress-sound", a.compressSound, "delta-code the sound tracks");
    app.add_flag("--ring", a.ring, "add a ring frame for seamless looping");
    auto* interlaced =
        app.add_flag("--interlaced", a.interlaced, "store every other row, shown interlaced");
    app.add_flag("--doubled", a.doubled, "store every other row, shown doubled")
        ->excludes(interlaced);
    app.add_option("-q,--quality", a.quality,
                   "100 is lossless; lower lets barely changed blocks be skipped and "
                   "near-two-colour blocks be sent as two colours")
        ->check(korva::tools::Between(0, 100, true))
        ->capture_default_str();
    // The mode is parsed as text checked against the two names, then mapped to PaletteMode once
    // parsing succeeds.
    std::string palette = "scenes";
    app.add_option("--palette", palette,
                   "true-colour frames: one palette (single) or a new one where the picture "
                   "changes a lot (scenes)")
        ->check(korva::tools::OneOf({"scenes", "single"}))
        ->capture_default_str();
    app.add_flag("--dither", a.dither,
                 "true-colour frames: spread what the palette misses of each colour over the "
                 "next pixels (Floyd-Steinberg error diffusion), so gradients keep their "
                 "shades; the file gets larger");
    app.add_flag("--free-system-colours", a.freeSystemColours,
                 "leave palette entries 0-9 and 246-255 unused: 256-colour screens keep them "
                 "for the system's colours, so a video that uses them shows wrong colours "
                 "there");
    app.add_option("--passes", a.passes,
                   "codings of the video, each choosing block types with "
                   "the codes of the one before")
        ->check(korva::tools::Between(1, 8, true))
        ->capture_default_str();
    // The "!--no-progress" form gives a second flag that sets the same field to false.
    app.add_flag("--progress,!--no-progress", a.progress,
                 "show a progress bar (default: when stderr is a terminal)");
    if (const auto status = korva::tools::ParseCommandLine(app, argc, argv)) return *status;
    a.palette = palette == "single" ? PaletteMode::Single : PaletteMode::Scenes;
    // The limit is checked after parsing, and too many tracks exit with 2 like other usage errors,
    // before any file is read.
    if (a.sounds.size() > 7) {
        std::fprintf(stderr, "korvaenc: at most 7 sound tracks, not %zu\n", a.sounds.size());
        return 2;
    }
    try {
        return Run(a);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvaenc: %s\n", e.what());
        return 1;
    }
}
