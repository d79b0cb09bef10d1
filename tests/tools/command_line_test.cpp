// The three programs as users meet them: exit status, messages and files.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

#include "clip_files.h"
#include "tests/support/files.h"
#include "tools/korvainfo/rate_plot.h"

namespace korva::test {
namespace {

// What a shell run left behind: its exit status and the text of its two output streams.
struct Result {
    int status = -1;
    std::string out, err;
};

// Runs a command line through the shell, stdout and stderr captured.
Result Shell(const TempFolder& dir, const std::string& command) {
    // Each call writes the same two files in the folder, so afterwards they hold only the last
    // run's output.
    const std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
    // std::system runs the line in the shell, with both redirections added at the end, after
    // whatever the command itself says.
    const int raw = std::system((command + " > " + out + " 2> " + err).c_str());
    Result r;
    // A run ended by a signal gets status -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    r.out = read(out);
    r.err = read(err);
    return r;
}

// A whole number of blocks in each direction, so the encoder warns of no lost pixels.
constexpr uint32_t kW = 16, kH = 12;

// Four frames and a stereo 16-bit WAV go through korvaenc, come back out of korvaconv as the same
// indexes, palettes and samples, and encode again to the same frames.
TEST(CommandLine, PngFramesAndWavGoThroughEncoderAndConverterUnchanged) {
    TempFolder dir;
    const auto clip = MakeClip(kW, kH, 4);
    // The frames go into their own subfolder, which the encoder is given as one argument.
    std::filesystem::create_directory(dir.path() / "in");
    TempFolder& d = dir;
    for (size_t f = 0; f < clip.size(); ++f)
        tools::WriteIndexedPng(d / ("in/f" + std::to_string(f) + ".png"), kW, kH, clip[f].pixels,
                               clip[f].palette8());
    // 4 × 11025 / 10 = 4410 sample frames, or 0.4 s: the length of four 100 ms frames.
    const tools::Sound sound = MakeSound(11025, 2, 16, 4 * 11025 / 10);
    tools::WriteWav(dir / "in.wav", sound);

    // --ring and --compress-sound are both on, so the round trip covers both.
    Result enc = Shell(dir, std::string(KORVAENC) + " " + (dir / "in") + " -s " + (dir / "in.wav") +
                                " --frame-ms 100 --ring --compress-sound -o " + (dir / "v.krv"));
    ASSERT_EQ(enc.status, 0) << enc.err;
    EXPECT_EQ(enc.err, "") << "no progress bar off a terminal, no warnings";

    Result conv = Shell(dir, std::string(KORVACONV) + " " + (dir / "v.krv") + " --png " +
                                 (dir / "out") + " --wav " + (dir / "out"));
    ASSERT_EQ(conv.status, 0) << conv.err;
    for (size_t f = 0; f < clip.size(); ++f) {
        char name[48];
        // The converter numbers its PNGs from zero with five digits: frame00000.png,
        // frame00001.png, and so on.
        std::snprintf(name, sizeof name, "out/frame%05zu.png", f);
        tools::PngPicture p = tools::ReadPng(dir / name);
        EXPECT_EQ(p.pixels, clip[f].pixels) << name;
        const auto p8 = clip[f].palette8();
        EXPECT_EQ(p.palette, std::vector<uint8_t>(p8.begin(), p8.end())) << name;
    }
    // The first sound track comes back as track0.wav in the same folder.
    EXPECT_EQ(tools::ReadSound(dir / "out/track0.wav").samples, sound.samples);

    // The converter's frames encode again to the same video.
    Result again = Shell(dir, std::string(KORVAENC) + " " + (dir / "out") +
                                  " --frame-ms 100 --ring -o " + (dir / "again.krv"));
    ASSERT_EQ(again.status, 0) << again.err;
    // Frame checksums of both videos; the first one also lists its sound track.
    Result md5a = Shell(dir, std::string(KORVACONV) + " --framemd5 " + (dir / "v.krv"));
    Result md5b = Shell(dir, std::string(KORVACONV) + " --framemd5 " + (dir / "again.krv"));
    // The second video has no sound, so only the first video's lines before its first track line
    // are compared.
    EXPECT_EQ(md5a.out.substr(0, md5a.out.find("track")), md5b.out);
    // The track line gives the byte count of the samples: 4410 × 2 channels × 2 bytes = 17640.
    EXPECT_NE(md5a.out.find("track 0 " + std::to_string(sound.samples.size()) + " "),
              std::string::npos)
        << md5a.out;

    Result rgb = Shell(dir, std::string(KORVACONV) + " --rgb " + (dir / "v.krv"));
    ASSERT_EQ(rgb.status, 0);
    // Raw RGB24 is 3 bytes a pixel: 16 × 12 × 3 × 4 frames = 2304 bytes on stdout.
    EXPECT_EQ(rgb.out.size(), size_t(kW) * kH * 3 * clip.size());
    // 100 ms a frame is reported as 10 frames per second, and also as the fraction 100000/10000.
    EXPECT_EQ(rgb.err, "korvaconv: rgb24 16x12, 10 (100000/10000) frames per second, 4 frames\n");

    Result info = Shell(dir, std::string(KORVAINFO) + " --json --plot " + (dir / "p.png") + " " +
                                 (dir / "v.krv"));
    ASSERT_EQ(info.status, 0) << info.err;
    // The JSON reports four frames and compressed sound, as asked for with --compress-sound.
    EXPECT_NE(info.out.find("\"frames\": 4,"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"compressed\": true"), std::string::npos) << info.out;
    // The plot PNG is as wide as the constant shared with korvainfo.
    EXPECT_EQ(tools::ReadPng(dir / "p.png").width, uint32_t(tools::kPlotWidth));
}

TEST(CommandLine, BadInputGivesAMessageAndAFailingStatusAndNoFile) {
    TempFolder dir;
    const auto clip = MakeClip(kW, kH, 2);
    tools::WriteIndexedPng(dir / "a.png", kW, kH, clip[0].pixels, clip[0].palette8());
    tools::WriteIndexedPng(dir / "b.png", kW, kH, clip[1].pixels, clip[1].palette8());
    // An 8 × 8 frame, smaller than the 16 × 12 first frame.
    tools::WriteIndexedPng(dir / "small.png", 8, 8, std::vector<uint8_t>(64), clip[0].palette8());
    std::ofstream(dir / "text.png") << "not a picture";
    std::ofstream(dir / "text.wav") << "not a sound";
    std::ofstream(dir / "empty.krv") << "";
    // A 12-byte file, too short to hold the header.
    std::ofstream(dir / "short.krv") << "KRV2 and 8 b";
    tools::WriteWav(dir / "s.wav", MakeSound(8000, 1, 8, 100));
    const std::string enc = std::string(KORVAENC) + " ";
    const std::string ab = (dir / "a.png") + " " + (dir / "b.png");
    const std::string out = " -o " + (dir / "out.krv");
    std::string eight;
    // Eight sound tracks, one more than the limit of 7.
    for (int i = 0; i < 8; ++i) eight += " -s " + (dir / "s.wav");

    struct Case {
        const char* name;
        std::string command;
        std::string message; // part of what stderr must say
    };
    // Encoder, converter and reader cases; each case that writes a video aims at out.krv unless
    // the case is about the output path itself.
    const Case cases[] = {
        {"not a PNG", enc + (dir / "text.png") + out, "not a PNG file"},
        {"missing frame", enc + (dir / "none.png") + out, "cannot open"},
        {"sizes differ", enc + ab + " " + (dir / "small.png") + out, "the first frame"},
        {"not a sound", enc + ab + " -s " + (dir / "text.wav") + out, "text.wav"},
        {"eight tracks", enc + ab + eight + out, "at most 7"},
        {"quality 200", enc + ab + " -q 200" + out, "quality"},
        {"fps and ms", enc + ab + " --fps 10 --frame-ms 5" + out, "cannot be used together"},
        {"no output", enc + ab, "output"},
        {"unwritable output", enc + ab + " -o " + (dir / "none/x.krv"),
         "cannot write " + (dir / "none/x.krv") + ": No such file or directory"},
        // The output spelled another way is still the first frame, which must survive.
        {"output is an input", enc + ab + " -o " + dir.path().string() + "/./a.png",
         "is the input"},
        {"output is a sound", enc + ab + " -s " + (dir / "s.wav") + " -o " + (dir / "s.wav"),
         "is the input"},
        {"convert garbage",
         std::string(KORVACONV) + " --png " + (dir / "o") + " " + (dir / "text.png"),
         "is not a Korvane video"},
        {"convert nothing", std::string(KORVACONV) + " " + (dir / "a.png"), "nothing to do"},
        {"info garbage", std::string(KORVAINFO) + " " + (dir / "text.png"),
         "is not a Korvane video"},
        {"info missing file", std::string(KORVAINFO) + " " + (dir / "none.krv"), "no such file"},
        {"info folder", std::string(KORVAINFO) + " " + dir.path().string(), "is a folder"},
        {"info empty", std::string(KORVAINFO) + " " + (dir / "empty.krv"), "is empty"},
        {"info short header", std::string(KORVAINFO) + " " + (dir / "short.krv"),
         "ends at byte 12, inside its header"},
        {"info missing", std::string(KORVAINFO), "file"},
    };
    // Every case must fail, show its part of the message on stderr, and leave neither out.krv nor
    // its .partial file behind.
    for (const Case& c : cases) {
        Result r = Shell(dir, c.command);
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.krv")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.krv.partial")) << c.name;
    }
    // a.png, named as the output in one case, still holds its frame, and s.wav is not cut below
    // its header plus 100 bytes of samples.
    EXPECT_EQ(tools::ReadPng(dir / "a.png").pixels, clip[0].pixels);
    EXPECT_GT(std::filesystem::file_size(dir / "s.wav"), 100u);
}

// The encoder keeps only whole blocks and names, in its warning, the columns and rows it drops.
TEST(CommandLine, PixelsOutsideWholeBlocksAreNamedNotLostSilently) {
    TempFolder dir;
    struct Case {
        uint32_t w, h;
        const char* options;
        const char* warning; // empty: none
    };
    // A width of 17 or 18 keeps 16 columns and a height of 14 keeps 12 rows, and the message names
    // the dropped source columns and rows.
    const Case cases[] = {
        {18, 14, "", "columns 16-17 and rows 12-13 of every frame are not stored"},
        {17, 12, "", "columns 16 of every frame"},
        {16, 12, "", ""},
        {16, 12, " --doubled", "rows 8-11 of every frame"}, // 6 coded rows: one block row
    };
    for (const Case& c : cases) {
        const auto clip = MakeClip(c.w, c.h, 1);
        // Each case rewrites f.png and v.krv in the same folder.
        tools::WriteIndexedPng(dir / "f.png", c.w, c.h, clip[0].pixels, clip[0].palette8());
        const Result r = Shell(dir, std::string(KORVAENC) + " " + (dir / "f.png") + c.options +
                                        " -o " + (dir / "v.krv"));
        // Lost pixels are only a warning: the encoder still succeeds.
        EXPECT_EQ(r.status, 0) << r.err;
        // A case with a warning checks only that the warning appears; a case without one needs
        // stderr to be empty.
        if (*c.warning)
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.w << "x" << c.h << r.err;
        else
            EXPECT_EQ(r.err, "") << c.w << "x" << c.h;
    }
}

TEST(CommandLine, EveryProgramAnswersHelpAndABadCommandLineAlike) {
    TempFolder dir;
    struct Case {
        std::string command;
        int status;
        const char* message; // part of what stderr says; empty: nothing checked
    };
    const std::string enc = KORVAENC, conv = KORVACONV, info = KORVAINFO;
    // Help exits with 0; usage errors exit with 2 and a message naming the option and the value
    // given.
    const Case cases[] = {
        {enc + " -h", 0, ""},
        {conv + " -h", 0, ""},
        {info + " -h", 0, ""},
        {std::string(KORVAPLAY) + " -h", 0, ""},
        {std::string(KORVASCRIPT) + " -h", 0, ""},
        // Usage errors in plain words, each naming what was wrong.
        {enc + " a.png --palette foo -o x.krv", 2,
         "korvaenc: --palette must be one of: scenes, single (got \"foo\") (see korvaenc --help)"},
        {enc + " a.png --passes 9 -o x.krv", 2,
         "--passes must be a whole number from 1 to 8 (got \"9\")"},
        {enc + " a.png -q abc -o x.krv", 2, "--quality must be a whole number from 0 to 100"},
        {enc + " a.png --fps fast -o x.krv", 2, "--fps must be a number from 0.01 to 1000"},
        {enc + " a.png -o", 2, "-o/--output needs a value"},
        {enc + " -o x.krv", 2, "missing frames: PNG frames"},
        {enc + " a.png", 2, "missing -o/--output: the video to write"},
        {enc + " a.png -s none.wav -o x.krv", 2,
         "--sound must name an existing file (got \"none.wav\")"},
        {enc + " a.png --fps 10 --frame-ms 5 -o x.krv", 2, "cannot be used together"},
        {conv + " --frobnicate x.krv", 2, "korvaconv: unknown option --frobnicate"},
        {conv + " --png", 2, "--png needs a value"},
        {info, 2, "missing file: the video"},
        {info + " --frobnicate", 2, "unknown option --frobnicate"},
        {info + " a.krv b.krv", 2, "unexpected argument \"b.krv\""},
        {std::string(KORVASCRIPT) + " --frobnicate x.ss", 2, "unknown option --frobnicate"},
    };
    for (const Case& c : cases) {
        // KORVANE_HEADLESS=1 is set for that program alone, ahead of its command.
        const Result r = Shell(dir, "KORVANE_HEADLESS=1 " + c.command);
        EXPECT_EQ(r.status, c.status) << c.command << ": " << r.err;
        // An empty message always passes, since finding an empty string returns 0.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << ": " << r.err;
    }
}

TEST(CommandLine, HelpAndVersion) {
    TempFolder dir;
    for (const char* program : {KORVAENC, KORVACONV, KORVAINFO}) {
        // Each program's help mentions --version, and its version output contains KORVA_VERSION,
        // both with status 0.
        Result help = Shell(dir, std::string(program) + " --help");
        EXPECT_EQ(help.status, 0) << program;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << program;
        Result version = Shell(dir, std::string(program) + " --version");
        EXPECT_EQ(version.status, 0) << program;
        EXPECT_NE(version.out.find(KORVA_VERSION), std::string::npos) << program;
    }
    // The converter's help names the rgb24 format that it reports on stderr.
    EXPECT_NE(Shell(dir, std::string(KORVACONV) + " --help").out.find("rgb24 <width>x<height>"),
              std::string::npos);
}

} // namespace
} // namespace korva::test
