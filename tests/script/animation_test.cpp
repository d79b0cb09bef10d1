// The animation commands: the slot table, where frames go, frame by frame advance and its
// wrap, pacing, seeking, ANIMATIONPLAY with its flags, and frames unpacked into bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/korva_display.h"
#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "platform/input.h"
#include "script/animations.h"
#include "script/interpreter.h"
#include "script/screen_state.h"
#include "script_fixture.h"
#include "tests/support/files.h"
#include "tools/common/frame_walker.h"
#include "tools/writer/audio_writer.h"
#include "tools/writer/picture_encoder.h"

namespace korva::script {
namespace {

using test::RunScript;
using Pixels = std::vector<uint8_t>;

constexpr uint32_t kW = 8, kH = 8;

// Frame f: every pixel its own colour, different in every frame; colour 128 (the default
// text transparent colour) on the diagonal, so merged pictures show the background there.
// Frame 0 carries a palette, frame 2 (when there is one) another. `side` x `side` pixels.
std::vector<uint8_t> Clip(uint32_t frames, bool ring = false, int32_t frameTiming = 67,
                          uint32_t tracks = 0, uint32_t side = kW) {
    std::vector<writer::Picture> pictures(frames);
    writer::EncodeOptions o;
    o.frameTiming = frameTiming;
    o.ringFrame = ring;
    for (uint32_t f = 0; f < frames; ++f) {
        auto& p = pictures[f];
        p.pixels.resize(side * side);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x)
                p.pixels[y * side + x] =
                    x == y ? 128 : uint8_t(1 + (f * 37 + y * side + x * (1 + f % 3)) % 120);
        for (size_t i = 0; i < 768; ++i) p.palette6[i] = uint8_t((i * (f >= 2 ? 5 : 3)) % 64);
    }
    if (tracks) {
        o.audio.resize(frames);
        for (uint32_t t = 0; t < 7; ++t) {
            if (!(tracks >> t & 1)) continue;
            o.audioFormat[t] = writer::kAudioExists | 11025;
            for (auto& chunks : o.audio) chunks[t].assign(739, 0x80);
        }
    }
    return writer::WriteVideo(writer::EncodePictures(side, side, pictures, o));
}

void WriteVideo(const std::string& name, const std::vector<uint8_t>& bytes) {
    test::WriteScriptFile(name, std::string(bytes.begin(), bytes.end()));
}

// The decoder's own pictures of a file in the script folder, frames 0 .. Frames - 1.
std::vector<Pixels> Decoded(const std::string& name) {
    tools::FrameWalker walker(test::ScriptFolder() + "/" + name, 0);
    std::vector<Pixels> frames;
    while (walker.next()) frames.push_back(walker.picture());
    return frames;
}

// Script lines that read a w x h block of a bitmap (or, with bitmap "", of the screen) at
// x, y into variables <prefix>_<i>; Read gives them back.
std::string Probe(const std::string& prefix, const std::string& bitmap, int x, int y, int w,
                  int h) {
    std::string lines;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const std::string var = prefix + "Q" + std::to_string(j * w + i);
            const std::string at = std::to_string(x + i) + " " + std::to_string(y + j);
            lines += bitmap.empty() ? "SCREENGETPIXEL " + var + " " + at + "\n"
                                    : "BITMAPGETPIXEL " + var + " " + bitmap + " " + at + "\n";
        }
    return lines;
}

Pixels Read(const std::string& prefix, size_t n) {
    Pixels out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(uint8_t(ToNumber(VarGet(prefix + "Q" + std::to_string(i)))));
    return out;
}

void RunOk(const std::string& text) {
    const auto outcome = RunScript(text);
    ASSERT_EQ(outcome.status, 0) << text.substr(0, 400) << "\n" << outcome.report;
}

// The headless window system, so that scripted input and watches reach the window.
void HeadlessUser() {
    if (!platform::headless::Running()) platform::headless::Use();
}

// Every picture the window presents while it lives, with the screen palette of the moment.
class Watch {
  public:
    struct Shown {
        Pixels picture; // the whole buffer, top row first
        uint32_t width = 0;
        Palette palette;
        // The w x h block at x, y.
        Pixels Block(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
            Pixels out;
            for (uint32_t j = 0; j < h; ++j)
                for (uint32_t i = 0; i < w; ++i)
                    out.push_back(picture[size_t(y + j) * width + x + i]);
            return out;
        }
    };
    Watch() : state_(std::make_shared<State>()) {
        HeadlessUser();
        Follow(state_);
    }
    ~Watch() { state_->live = false; }
    const std::vector<Shown>& shown() const { return state_->shown; }
    // Whether some picture shows `block` at x, y.
    bool Showed(const Pixels& block, uint32_t x, uint32_t y, uint32_t w, uint32_t h) const {
        for (const Shown& s : shown())
            if (s.picture.size() >= size_t(y + h) * s.width && s.Block(x, y, w, h) == block)
                return true;
        return false;
    }

  private:
    struct State {
        bool live = true;
        std::vector<Shown> shown;
    };
    static void Follow(std::shared_ptr<State> state) {
        platform::headless::AfterPresents(1, [state] {
            if (!state->live) return;
            const KorvaDisplayBuffer* b = KorvaDisplayCurrent();
            if (b && b->Pixels) {
                Shown s;
                s.width = b->Width;
                for (uint32_t y = 0; y < b->Height; ++y) {
                    const uint8_t* row = BufferRow(*b, y);
                    s.picture.insert(s.picture.end(), row, row + b->Width);
                }
                s.palette = Screen().palette;
                state->shown.push_back(std::move(s));
            }
            Follow(state);
        });
    }
    std::shared_ptr<State> state_;
};

Pixels Crop(const Pixels& frame, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    Pixels out;
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) out.push_back(frame[size_t(y + j) * kW + x + i]);
    return out;
}

TEST(Animations, OpenGivesAHandleOrZero) {
    WriteVideo("clip.krv", Clip(3));
    WriteVideo("other.vid", Clip(2));
    const struct {
        const char* name;
        const char* handle;
    } cases[] = {
        {"'clip'", "3000"},                        // ".krv" appended
        {"'clip.krv'", "3000"},                    //
        {"'CLIP.KRV'", "3000"},                    // names are found without regard to case
        {"'other.vid'", "3000"}, {"'other'", "0"}, // other.krv does not exist
        {"'missing'", "0"},      {"''", "0"},
    };
    for (const auto& c : cases) {
        RunOk(std::string("ANIMATIONOPEN A 0 ") + c.name + "\n");
        EXPECT_EQ(VarGet("A"), c.handle) << c.name;
    }
    RunOk("ANIMATIONOPEN A 3 'clip'\nANIMATIONOPEN B 0 'other.vid'\nANIMATIONFRAMES F A\n"
          "ANIMATIONWIDTH W A\nANIMATIONHEIGHT H A\nANIMATIONFRAMES G B\n"
          "ANIMATIONCLOSE A\nANIMATIONOPEN C 0 'other.vid'\n");
    EXPECT_EQ(VarGet("F"), "3");
    EXPECT_EQ(VarGet("W"), "8");
    EXPECT_EQ(VarGet("H"), "8");
    EXPECT_EQ(VarGet("B"), "3001");
    EXPECT_EQ(VarGet("G"), "2");
    EXPECT_EQ(VarGet("C"), "3000"); // the first free slot again
}

TEST(Animations, TheTableHolds32) {
    WriteVideo("clip.krv", Clip(1));
    RunOk("VARSET N 0\n:more\nANIMATIONOPEN A 0 'clip'\nIF A = 0 GOTO 'full'\nVARSET LAST A\n"
          "COMPUTE N = N + 1\nGOTO 'more'\n:full\n");
    EXPECT_EQ(VarGet("N"), "32");
    EXPECT_EQ(VarGet("LAST"), "3031");
}

TEST(Animations, BadHandlesAndMissingWindowStop) {
    WriteVideo("clip.krv", Clip(2));
    const struct {
        const char* script;
        const char* report;
    } cases[] = {
        {"ANIMATIONFRAMES F 3000", "Bad animation parameter:"},
        {"ANIMATIONADVANCE 2999", "Bad animation parameter:"},
        {"ANIMATIONDELAY 3032", "Bad animation parameter:"},
        {"ANIMATIONOPEN A 0 'clip'\nANIMATIONCLOSE A\nANIMATIONGOTO A 1",
         "Bad animation parameter:"},
        {"ANIMATIONOPEN A 0 'clip'\nANIMATIONTOBITMAP A 9000", "Bad frame parameter:"},
        // A bitmap smaller than the frames would be written past its end.
        {"ANIMATIONOPEN A 0 'clip'\nBITMAPALLOC B 8 7\nANIMATIONTOBITMAP A B",
         "Bad frame parameter:"},
        {"ANIMATIONOPEN A 0 'clip'\nBITMAPALLOC B 4 64\nANIMATIONTOBITMAP A B",
         "Bad frame parameter:"},
        {"ANIMATIONOPEN A 0 'clip'\nANIMATIONTOSCREEN A 0 0", "A window hasn't been created"},
        {"ANIMATIONLIST", "A window hasn't been created"},
        {"ANIMATIONPLAY R 0 0 1 0 'clip'", "A window hasn't been created"},
        {"ANIMATIONPLAY R 0 0 1 0 ''", "Needed a non-empty parameter"},
        {"ANIMATIONOPEN A 'x' 'clip'", "Needed a number"},
        {"ANIMATIONLOADTOBITMAP 'clip' A 'b'", "Needed a variable"},
    };
    for (const auto& c : cases) {
        const auto outcome = RunScript(std::string(c.script) + "\nVARSET AFTER 1\n");
        EXPECT_NE(outcome.report.find(c.report), std::string::npos) << c.script << "\n"
                                                                    << outcome.report;
        EXPECT_EQ(VarGet("AFTER"), "") << c.script;
    }
}

std::string FrameVar(int i) {
    std::string name = "F";
    name += std::to_string(i);
    return name;
}

// The frames a script sees in bitmap B after each of `advances` ANIMATIONADVANCEs of `name`.
std::vector<Pixels> AdvancedFrames(const std::string& name, int advances,
                                   const std::string& between = {}) {
    std::string script =
        "ANIMATIONOPEN A 0 '" + name + "'\nBITMAPALLOC B 8 8\n" + "ANIMATIONTOBITMAP A B\n";
    for (int i = 0; i < advances; ++i) {
        script += "ANIMATIONADVANCE A\n";
        script += Probe(FrameVar(i), "B", 0, 0, kW, kH);
        if (i == 0) script += between;
    }
    const auto outcome = RunScript(script);
    EXPECT_EQ(outcome.status, 0) << outcome.report;
    std::vector<Pixels> frames;
    for (int i = 0; i < advances; ++i) frames.push_back(Read(FrameVar(i), kW * kH));
    return frames;
}

TEST(Animations, FrameByFrameIntoABitmapShowsTheDecodersPictures) {
    // Ten frames without a ring frame: the 11th advance shows the first frame again.
    WriteVideo("ten.krv", Clip(10));
    const std::vector<Pixels> ten = Decoded("ten.krv");
    ASSERT_EQ(ten.size(), 10u);
    const std::vector<Pixels> seen = AdvancedFrames("ten", 11);
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(seen[i], ten[i % 10]) << "advance " << i + 1;

    // With a ring frame the ring frame (the first picture again) follows the last frame, and
    // then frame 1.
    WriteVideo("ring.krv", Clip(3, true));
    const std::vector<Pixels> ring = Decoded("ring.krv");
    const std::vector<Pixels> seenRing = AdvancedFrames("ring", 8);
    const int expected[] = {0, 1, 2, 0, 1, 2, 0, 1};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(seenRing[i], ring[size_t(expected[i])]) << "advance " << i + 1;
}

TEST(Animations, GotoAndBackToStartMoveTheNextFrame) {
    WriteVideo("ten.krv", Clip(10));
    const std::vector<Pixels> ten = Decoded("ten.krv");
    const struct {
        const char* between; // after the first advance
        int frames[2];       // the pictures of the second and third advance
    } cases[] = {
        {"", {1, 2}},
        {"ANIMATIONGOTO A 5\n", {4, 5}},
        {"ANIMATIONGOTO A 0\n", {0, 1}},
        {"ANIMATIONBACKTOSTART A\n", {0, 1}},
        {"ANIMATIONGOTO A 99\n", {1, 2}}, // no such frame: nothing moves
        {"ANIMATIONGOTO A -1\n", {1, 2}},
    };
    for (const auto& c : cases) {
        const std::vector<Pixels> seen = AdvancedFrames("ten", 3, c.between);
        EXPECT_EQ(seen[1], ten[size_t(c.frames[0])]) << c.between;
        EXPECT_EQ(seen[2], ten[size_t(c.frames[1])]) << c.between;
    }
    // After the last frame the move is still due: the next advance moves on from the frame
    // sought.
    std::string script = "ANIMATIONOPEN A 0 'ten'\nBITMAPALLOC B 8 8\nANIMATIONTOBITMAP A B\n";
    for (int i = 0; i < 10; ++i) script += "ANIMATIONADVANCE A\n";
    script += "ANIMATIONGOTO A 3\nANIMATIONADVANCE A\n" + Probe("G", "B", 0, 0, kW, kH);
    RunOk(script);
    EXPECT_EQ(Read("G", kW * kH), ten[3]);
}

TEST(Animations, PalettesGoToTheTargetBitmap) {
    WriteVideo("pal.krv", Clip(3));
    // Frame 0 carries a palette, frame 1 none, frame 2 another one.
    RunOk("ANIMATIONOPEN A 0 'pal'\nBITMAPALLOC B 8 8\nANIMATIONTOBITMAP A B\n"
          "ANIMATIONADVANCE A\nBITMAPGETPALETTEVALUE P0 B 1\n"
          "ANIMATIONADVANCE A\nBITMAPGETPALETTEVALUE P1 B 1\n"
          "ANIMATIONADVANCE A\nBITMAPGETPALETTEVALUE P2 B 1\n"
          "ANIMATIONADVANCENOPALETTE A\nBITMAPGETPALETTEVALUE P3 B 1\n");
    // Entry 1 of frame 0: components 3, 6, 9 (6 bits) as the decoder gives them.
    const std::string first = VarGet("P0");
    EXPECT_NE(first, "0");
    EXPECT_EQ(VarGet("P1"), "0"); // no palette change: the bitmap's palette is removed
    EXPECT_NE(VarGet("P2"), "0");
    EXPECT_NE(VarGet("P2"), first);
    EXPECT_EQ(VarGet("P3"), VarGet("P2")); // left alone without palettes
}

TEST(Animations, PalettesGoToTheScreenExceptLockedEntries) {
    WriteVideo("pal.krv", Clip(2));
    Palette video{};
    {
        tools::FrameWalker walker(test::ScriptFolder() + "/pal.krv", 0);
        ASSERT_TRUE(walker.next());
        std::copy(walker.palette().begin(), walker.palette().end(), video.begin());
    }
    const Palette start = StartPalette();
    const std::string open = "SCREENGRAPHICS R 32 16\nSCREENPALETTELOCK 0 4 1\n"
                             "ANIMATIONOPEN A 0 'pal'\nANIMATIONTOSCREEN A 0 0\n";
    RunOk(open + "ANIMATIONADVANCENOPALETTE A\n");
    EXPECT_EQ(Screen().palette, start);
    RunOk(open + "ANIMATIONADVANCE A\n");
    Palette expected = video;
    std::copy(start.begin(), start.begin() + 12, expected.begin());
    EXPECT_EQ(Screen().palette, expected);
}

TEST(Animations, AFreedOrClosedTargetIsNeverWrittenInto) {
    WriteVideo("clip.krv", Clip(4));
    // The freed bitmap's slot is taken again by a smaller bitmap: it keeps its colour.
    RunOk("ANIMATIONOPEN A 0 'clip'\nBITMAPALLOC B 8 8\nANIMATIONTOBITMAP A B\n"
          "ANIMATIONADVANCE A\nBITMAPFREE B\nBITMAPALLOC C 2 2\nBITMAPCLEAR C 9\n"
          "ANIMATIONADVANCE A\nANIMATIONADVANCE A\n" +
          Probe("C", "C", 0, 0, 2, 2));
    EXPECT_EQ(Read("C", 4), Pixels(4, 9));
    EXPECT_EQ(VarGet("C"), "9000");
    // The screen closed and opened again: frames go to the new screen at the same place.
    const std::vector<Pixels> frames = Decoded("clip.krv");
    RunOk("SCREENGRAPHICS R 32 16\nANIMATIONOPEN A 0 'clip'\nANIMATIONTOSCREEN A 8 4\n"
          "ANIMATIONADVANCE A\nSCREENTEXT\nANIMATIONADVANCE A\nSCREENGRAPHICS R 16 16\n"
          "ANIMATIONADVANCE A\n" +
          Probe("S", "", 8, 4, kW, kH));
    EXPECT_EQ(Read("S", kW * kH), frames[2]);
}

TEST(Animations, ToScreenPlacesTheFrames) {
    WriteVideo("clip.krv", Clip(2));
    const std::vector<Pixels> frames = Decoded("clip.krv");
    const struct {
        const char* setup;
        int x, y;     // requested
        int atX, atY; // where the frame lands in the buffer
    } cases[] = {
        {"", 0, 0, 0, 0},
        {"", 6, 3, 4, 3},                        // x down to a multiple of 4
        {"", -1, -1, 12, 4},                     // centred on 32 x 16
        {"SCREENADJUSTXY 4 2\n", 0, 1, 4, 3},    // the origin is added after placing
        {"SCREENADJUSTXY 4 2\n", -1, -1, 16, 6}, // even to the centred place
    };
    for (const auto& c : cases) {
        const std::string script = std::string("SCREENGRAPHICS R 32 16\n") + c.setup +
                                   "ANIMATIONOPEN A 0 'clip'\nANIMATIONTOSCREEN A " +
                                   std::to_string(c.x) + " " + std::to_string(c.y) +
                                   "\nANIMATIONADVANCE A\nSCREENADJUSTXY 0 0\n" +
                                   Probe("S", "", c.atX, c.atY, kW, kH);
        RunOk(script);
        EXPECT_EQ(Read("S", kW * kH), frames[0]) << c.setup << c.x << " " << c.y;
    }
    // Out of the screen: nothing is written, the script goes on.
    RunOk("SCREENGRAPHICS R 32 16\nANIMATIONOPEN A 0 'clip'\nANIMATIONTOSCREEN A 28 12\n"
          "ANIMATIONADVANCE A\nANIMATIONTOSCREEN A -8 0\nANIMATIONADVANCE A\n" +
          Probe("S", "", 28, 12, 4, 4));
    EXPECT_EQ(Read("S", 16), Pixels(16, 0));
}

TEST(Animations, DelayPacesByTheFrameClock) {
    // 67 ms a frame, no sound: the timer clock.
    WriteVideo("clip.krv", Clip(10));
    RunOk("ANIMATIONOPEN A 0 'clip'\nANIMATIONADVANCE A\nANIMATIONDELAY A\nSYSTEMTIMER T0\n"
          "ANIMATIONADVANCE A\nANIMATIONSTILLDELAY EARLY A\nANIMATIONDELAY A\n"
          "ANIMATIONSTILLDELAY LATE A\nANIMATIONADVANCE A\nANIMATIONDELAY A\n"
          "ANIMATIONADVANCE A\nANIMATIONDELAY A\nSYSTEMTIMER T1\nCOMPUTE D = T1 - T0\n");
    EXPECT_EQ(VarGet("EARLY"), "1");
    EXPECT_EQ(VarGet("LATE"), "0");
    const int32_t d = ToNumber(VarGet("D"));
    EXPECT_GE(d, 3 * 67 - 2);
    EXPECT_LE(d, 3 * 67 + 5);
}

TEST(Animations, ListNamesTheOpenAnimations) {
    WriteVideo("averylongname.krv", Clip(1));
    WriteVideo("short.krv", Clip(1));
    const auto outcome = RunScript("SCREENGRAPHICS R 32 16\nANIMATIONOPEN A 0 'averylongname'\n"
                                   "ANIMATIONOPEN B 0 './short.krv'\nANIMATIONLIST\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(outcome.out, "Number: 3000  Name: averylon  Width: 8  Height: 8\n"
                           "Number: 3001  Name: short  Width: 8  Height: 8\n");
}

TEST(Animations, TracksChooseTheSoundOfLaterOpens) {
    WriteVideo("two.krv", Clip(2, false, 67, 0b11));
    const struct {
        const char* tracks;
        uint32_t open; // the tracks that opened
    } cases[] = {
        {"", 0x6000},
        {"ANIMATIONTRACKS 1\n", 0x2000},
        {"ANIMATIONTRACKS 2\n", 0x4000},
        {"ANIMATIONTRACKS 0\n", 0},
        {"ANIMATIONTRACKS 384\n", 0}, // only the seven low bits count
    };
    for (const auto& c : cases) {
        uint32_t opened = 0xFFFFFFFF;
        HeadlessUser();
        platform::UseVirtualClock(100000);
        platform::headless::After(50, [&opened] {
            if (const Animation* a = AnimationAt(0)) opened = a->k->Flags & KORVA_OPEN_ALL_TRACKS;
        });
        RunOk(std::string("SCREENGRAPHICS R 8 8\n") + c.tracks +
              "ANIMATIONOPEN A 0 'two'\nDELAY 100\n");
        EXPECT_EQ(opened, c.open) << c.tracks;
    }
}

TEST(Animations, LoadToBitmapGivesEachNameAFrame) {
    WriteVideo("two.krv", Clip(2));
    const std::vector<Pixels> two = Decoded("two.krv");
    // Three names on two frames: the third holds the first frame again.
    RunOk("ANIMATIONLOADTOBITMAP 'two' A B C # the rest is a comment\n" +
          Probe("A", "A", 0, 0, kW, kH) + Probe("B", "B", 0, 0, kW, kH) +
          Probe("C", "C", 0, 0, kW, kH) +
          "BITMAPGETPALETTEVALUE PA A 1\nBITMAPGETPALETTEVALUE PB B 1\n"
          "BITMAPGETPALETTEVALUE PC C 1\n");
    EXPECT_EQ(VarGet("A"), "9001");
    EXPECT_EQ(VarGet("B"), "9002");
    EXPECT_EQ(VarGet("C"), "9000"); // the bitmap decoded into
    EXPECT_EQ(Read("A", kW * kH), two[0]);
    EXPECT_EQ(Read("B", kW * kH), two[1]);
    EXPECT_EQ(Read("C", kW * kH), two[0]);
    EXPECT_NE(VarGet("PA"), "0");
    EXPECT_EQ(VarGet("PB"), "0");

    const std::string fill =
        "VARSET N 0\n:more\nBITMAPALLOC X 1 1\nIF X = 0 GOTO 'full'\nGOTO 'more'\n:full\n";
    const struct {
        const char* script;
        const char* a;
        const char* b;
        const char* after; // a bitmap allocated afterwards
    } cases[] = {
        {"ANIMATIONLOADTOBITMAP 'missing' A B\nBITMAPALLOC Y 1 1\n", "0", "0", "9000"},
        // No names: nothing is kept.
        {"ANIMATIONLOADTOBITMAP 'two'\nBITMAPALLOC Y 1 1\n", "", "", "9000"},
        // No slot free: both 0, nothing taken.
        {"ANIMATIONLOADTOBITMAP 'two' A B\nVARSET F 9005\nBITMAPFREE F\nBITMAPALLOC Y 1 1\n", "0",
         "0", "9005"},
        // One slot free: it holds the frame of the last name.
        {"VARSET F 9005\nBITMAPFREE F\nANIMATIONLOADTOBITMAP 'two' A B\nBITMAPALLOC Y 1 1\n", "0",
         "9005", "0"},
    };
    for (const auto& c : cases) {
        const bool full = std::string(c.script).find("'two' A") != std::string::npos;
        RunOk((full ? fill : std::string()) + c.script);
        EXPECT_EQ(VarGet("A"), c.a) << c.script;
        EXPECT_EQ(VarGet("B"), c.b) << c.script;
        EXPECT_EQ(VarGet("Y"), c.after) << c.script;
    }
}

TEST(Animations, ACorruptFileEndsItsFramesAndTheScriptGoesOn) {
    // Large enough to be read as it plays rather than loaded whole at open.
    std::vector<uint8_t> bytes = Clip(30, false, 67, 0, 64);
    bytes.resize(bytes.size() * 2 / 3); // cut short in the middle of its frames
    WriteVideo("cut.krv", bytes);
    std::string advances;
    for (int i = 0; i < 25; ++i) advances += "ANIMATIONADVANCE A\nANIMATIONDELAY A\n";
    RunOk("SCREENGRAPHICS R 32 16\nANIMATIONOPEN A 0 'cut'\nIF A = 0 EXIT\n"
          "ANIMATIONTOSCREEN A 0 0\n" +
          advances + "ANIMATIONPLAY R 0 0 3 0 'cut'\nANIMATIONPLAY R2 0 0 2 0 A\nVARSET END 1\n");
    EXPECT_EQ(VarGet("END"), "1");
    const std::filesystem::path samples = korva::test::SamplesDir();
    if (samples.empty()) return;
    for (const char* name : {"c02_truncated_mid_frame.krv", "c03_garbage_after_header.krv",
                             "c04_tree_block_size_huge.krv", "c05_frames_huge.krv"}) {
        if (!std::filesystem::exists(samples / name)) continue;
        const std::vector<uint8_t> sample = korva::test::ReadAll(samples / name);
        WriteVideo("sample.krv", sample);
        RunOk("SCREENGRAPHICS R 320 200\nANIMATIONPLAY R 0 0 2 4 'sample'\n"
              "ANIMATIONOPEN A 0 'sample'\nIF A = 0 EXIT\nANIMATIONTOSCREEN A 0 0\n" +
              advances + "VARSET END 1\n");
        EXPECT_TRUE(VarGet("R") == "1" || VarGet("R") == "0") << name;
    }
}

// ---- ANIMATIONPLAY -----------------------------------------------------------------------

TEST(AnimationPlay, CountZeroOrAMissingFile) {
    RunOk("SCREENGRAPHICS R 32 16\nANIMATIONPLAY R 0 0 0 0 'missing'\n"
          "ANIMATIONPLAY S 0 0 1 0 'missing'\n");
    EXPECT_EQ(VarGet("R"), "1"); // nothing to play, nothing opened
    EXPECT_EQ(VarGet("S"), "0");
}

TEST(AnimationPlay, PlaysEveryFramePacedUnlessToldNotToWait) {
    WriteVideo("clip.krv", Clip(5));
    const std::vector<Pixels> frames = Decoded("clip.krv");
    const struct {
        int flags;
        int count;
        int lowest, highest; // milliseconds
    } cases[] = {
        {0, 1, 4 * 67 - 2, 5 * 67 + 5},
        {0, 2, 9 * 67 - 2, 10 * 67 + 5},
        {1, 1, 4 * 67 - 2, 5 * 67 + 5}, // never skip
        {2, 1, 4 * 67 - 2, 5 * 67 + 5}, // whole file in memory
        {4, 3, 0, 5},                   // no waiting
    };
    for (const auto& c : cases) {
        Watch watch;
        RunOk("SCREENGRAPHICS R 32 16\nSYSTEMTIMER T0\nANIMATIONPLAY R 4 4 " +
              std::to_string(c.count) + " " + std::to_string(c.flags) +
              " 'clip'\nSYSTEMTIMER T1\nCOMPUTE D = T1 - T0\n");
        EXPECT_EQ(VarGet("R"), "1");
        const int32_t d = ToNumber(VarGet("D"));
        EXPECT_GE(d, c.lowest) << c.flags;
        EXPECT_LE(d, c.highest) << c.flags;
        for (const Pixels& frame : frames) EXPECT_TRUE(watch.Showed(frame, 4, 4, kW, kH));
        ASSERT_FALSE(watch.shown().empty());
        EXPECT_EQ(watch.shown().back().Block(4, 4, kW, kH), frames.back()) << c.flags;
    }
}

TEST(AnimationPlay, CentresWhateverTheOrigin) {
    WriteVideo("clip.krv", Clip(2));
    const std::vector<Pixels> frames = Decoded("clip.krv");
    const struct {
        const char* origin;
        const char* position;
        uint32_t x, y;
    } cases[] = {
        {"0 0", "-1 -1", 12, 4}, {"5 3", "-1 -1", 12, 4}, {"-4 -2", "-1 -1", 12, 4},
        {"4 2", "0 0", 4, 2},    {"0 0", "7 1", 4, 1},    {"4 2", "-1 0", 12, 2},
    };
    for (const auto& c : cases) {
        Watch watch;
        RunOk(std::string("SCREENGRAPHICS R 32 16\nSCREENADJUSTXY ") + c.origin +
              "\nANIMATIONPLAY R " + c.position + " 1 4 'clip'\n");
        ASSERT_FALSE(watch.shown().empty());
        EXPECT_EQ(watch.shown().back().Block(c.x, c.y, kW, kH), frames[1])
            << c.origin << " / " << c.position;
    }
}

TEST(AnimationPlay, TheTopLeftCopyOnlyWhereTheDisplayShowsNoRectangles) {
    // A window presents rectangles itself: flag 8 is ignored and the frames go to x, y.
    WriteVideo("clip.krv", Clip(2));
    const std::vector<Pixels> frames = Decoded("clip.krv");
    Watch watch;
    RunOk("SCREENGRAPHICS R 32 16\nANIMATIONPLAY R 8 4 1 12 'clip'\n");
    ASSERT_FALSE(watch.shown().empty());
    EXPECT_EQ(watch.shown().back().Block(8, 4, kW, kH), frames[1]);
    EXPECT_FALSE(watch.Showed(frames[1], 0, 0, kW, kH));
}

TEST(AnimationPlay, EscapeStopsWhenAskedAndOtherKeysAreConsumed) {
    WriteVideo("clip.krv", Clip(5));
    HeadlessUser();
    // A negative count plays until Escape. (First: a key left unread stays queued.)
    platform::UseVirtualClock(100000);
    platform::headless::After(2000,
                              [] { platform::headless::KeyDown(platform::Key::Escape, 0, 27); });
    RunOk("SCREENGRAPHICS R 32 16\nSYSTEMTIMER T0\nANIMATIONPLAY R 0 0 -1 128 'clip'\n"
          "SYSTEMTIMER T1\nCOMPUTE D = T1 - T0\n");
    EXPECT_GE(ToNumber(VarGet("D")), 1990);
    const struct {
        int flags;
        bool escape; // else the key "a"
        bool stops;
    } cases[] = {
        {0x80, true, true},
        {0x80, false, false},
        {0, true, false},
    };
    for (const auto& c : cases) {
        platform::UseVirtualClock(100000);
        platform::headless::After(150, [&c] {
            if (c.escape)
                platform::headless::KeyDown(platform::Key::Escape, 0, 27);
            else
                platform::headless::Type("a");
        });
        uint32_t waiting = 99;
        platform::headless::After(900, [&waiting] { waiting = KorvaDisplayKeyWaiting(); });
        // Played twice over unless stopped: 10 frames.
        RunOk("SCREENGRAPHICS R 32 16\nSYSTEMTIMER T0\nANIMATIONPLAY R 0 0 2 " +
              std::to_string(c.flags) +
              " 'clip'\nSYSTEMTIMER T1\nCOMPUTE D = T1 - T0\nDELAY 1000\n");
        const int32_t d = ToNumber(VarGet("D"));
        if (c.stops)
            EXPECT_LT(d, 300) << c.escape;
        else
            EXPECT_GE(d, 9 * 67 - 2) << c.escape;
        // The key went from the queue only when the play watched for Escape.
        EXPECT_EQ(waiting, c.flags & 0x80 ? 0u : 1u) << c.escape;
    }
    // The Escape left queued is taken, so that it reaches no later test.
    RunOk("SCREENGRAPHICS R 32 16\nANIMATIONPLAY R 0 0 1 132 'clip'\n");
}

// The screen before a play: colour 5 with a stripe of 6, and the start palette.
constexpr const char* kBackground = "SCREENGRAPHICS R 32 16\nSCREENCLEAR 5\n"
                                    "SCREENFILLEDBOX 0 6 32 2 6\n";

TEST(AnimationPlay, SavedAreaAndPaletteComeBackExactly) {
    WriteVideo("clip.krv", Clip(3));
    const std::vector<Pixels> frames = Decoded("clip.krv");
    Pixels before(32 * 16, 5);
    for (size_t i = 6 * 32; i < 8 * 32; ++i) before[i] = 6;
    for (int flags : {0x10, 0x110, 0}) {
        Watch watch;
        RunOk(std::string(kBackground) + "ANIMATIONPLAY R 4 4 1 " + std::to_string(flags) +
              " 'clip'\n");
        ASSERT_FALSE(watch.shown().empty());
        const Watch::Shown& last = watch.shown().back();
        EXPECT_TRUE(watch.Showed(Crop(frames[2], 0, 0, 4, 4), 4, 4, 4, 4) || flags == 0x110);
        if (flags) {
            EXPECT_EQ(last.picture, before) << flags;
            EXPECT_EQ(Screen().palette, StartPalette()) << flags;
        } else {
            EXPECT_EQ(last.Block(4, 4, kW, kH), frames[2]);
            EXPECT_NE(Screen().palette, StartPalette());
        }
    }
}

TEST(AnimationPlay, MergeShowsTheBackgroundThroughTheTransparentColour) {
    WriteVideo("clip.krv", Clip(3));
    const std::vector<Pixels> frames = Decoded("clip.krv");
    Watch watch;
    RunOk(std::string(kBackground) + "ANIMATIONPLAY R 4 4 1 256 'clip'\n");
    // Row y of the frame lies on screen row 4 + y: 6 under the stripe (rows 6 and 7), else 5.
    for (const Pixels& frame : frames) {
        Pixels merged = frame;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
                if (merged[y * kW + x] == 128)
                    merged[y * kW + x] = y + 4 == 6 || y + 4 == 7 ? 6 : 5;
        EXPECT_TRUE(watch.Showed(merged, 4, 4, kW, kH));
    }
}

TEST(AnimationPlay, PaletteFlags) {
    WriteVideo("clip.krv", Clip(3));
    const std::vector<Pixels> frames = Decoded("clip.krv");
    Palette videoLast{}; // the palette of frame 2 as the decoder gives it
    {
        tools::FrameWalker walker(test::ScriptFolder() + "/clip.krv", 0);
        while (walker.next())
            std::copy(walker.palette().begin(), walker.palette().end(), videoLast.begin());
    }
    const Palette start = StartPalette();
    // Entries 0 to 15 are locked: no flag changes them.
    const std::string lock = "SCREENPALETTELOCK 0 16 1\n";
    const struct {
        int flags;
        std::function<void(const Watch&)> check;
    } cases[] = {
        {0x200, [&](const Watch&) { EXPECT_EQ(Screen().palette, start); }},
        {0x40,
         [&](const Watch&) {
             // Faded out from the video's last palette: every component 64 lower.
             for (size_t i = 0; i < 768; ++i)
                 EXPECT_EQ(Screen().palette[i], i < 48 ? start[i] : std::max(videoLast[i] - 64, 0))
                     << i;
         }},
        {0x20,
         [&](const Watch& w) {
             // The first frame shows on black, then fades in.
             const auto first = std::find_if(w.shown().begin(), w.shown().end(), [&](auto& s) {
                 return s.Block(0, 0, kW, kH) == frames[0];
             });
             ASSERT_NE(first, w.shown().end());
             Palette black = start;
             std::fill(black.begin() + 48, black.end(), 0);
             EXPECT_EQ(first->palette, black);
             Palette end = videoLast;
             std::copy(start.begin(), start.begin() + 48, end.begin());
             EXPECT_EQ(Screen().palette, end);
         }},
    };
    for (const auto& c : cases) {
        Watch watch;
        RunOk(std::string("SCREENGRAPHICS R 32 16\n") + lock + "ANIMATIONPLAY R 0 0 1 " +
              std::to_string(c.flags) + " 'clip'\n");
        c.check(watch);
    }
}

TEST(AnimationPlay, SoundOnlyNeedsNoWindow) {
    WriteVideo("clip.krv", Clip(3, false, 67, 1));
    RunOk("SYSTEMTIMER T0\nANIMATIONPLAY R 0 0 1 1024 'clip'\nSYSTEMTIMER T1\n"
          "COMPUTE D = T1 - T0\n");
    EXPECT_EQ(VarGet("R"), "1");
    EXPECT_GE(ToNumber(VarGet("D")), 2 * 67 - 2);
    // With a window nothing is drawn.
    const std::vector<Pixels> frames = Decoded("clip.krv");
    Watch watch;
    RunOk("SCREENGRAPHICS R 32 16\nSCREENCLEAR 5\nANIMATIONPLAY R 0 0 1 1024 'clip'\n");
    ASSERT_FALSE(watch.shown().empty());
    EXPECT_EQ(watch.shown().back().picture, Pixels(32 * 16, 5));
    for (const Pixels& frame : frames) EXPECT_FALSE(watch.Showed(frame, 0, 0, kW, kH));
}

TEST(AnimationPlay, AnOpenAnimationPlaysFromWhereItIsAndStaysOpen) {
    WriteVideo("clip.krv", Clip(5));
    const std::vector<Pixels> frames = Decoded("clip.krv");
    Watch watch;
    RunOk("SCREENGRAPHICS R 32 16\nANIMATIONOPEN A 0 'clip'\nBITMAPALLOC B 8 8\n"
          "ANIMATIONTOBITMAP A B\nANIMATIONADVANCE A\nANIMATIONADVANCE A\n"
          "ANIMATIONPLAY R 0 0 1 4 A\nANIMATIONFRAMES F A\nANIMATIONADVANCE A\n" +
          Probe("B", "B", 0, 0, kW, kH));
    EXPECT_EQ(VarGet("R"), "1");
    EXPECT_EQ(VarGet("F"), "5");
    // Frames 2 to 4 on the screen, then the bitmap target again with the next frame.
    EXPECT_FALSE(watch.Showed(frames[1], 0, 0, kW, kH));
    for (size_t f = 2; f < 5; ++f) EXPECT_TRUE(watch.Showed(frames[f], 0, 0, kW, kH)) << f;
    EXPECT_EQ(Read("B", kW * kH), frames[0]);
}

} // namespace
} // namespace korva::script
