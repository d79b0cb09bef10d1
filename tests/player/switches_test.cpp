// The player's switches: matching, numbers, and every switch's effect.
#include <gtest/gtest.h>

#include "player/switches.h"

namespace korva::player {
namespace {

// Parsed records one ParseSwitches run: its result, the text left after switches are cut out and
// blanks trimmed, the settings, and how often usage was asked for. It also keeps the last stretch
// asked for; the pair of ~0u values shows setStretch was never called.
struct Parsed {
    bool ok;
    std::string rest;
    Settings s;
    int usage = 0;
    std::pair<uint32_t, uint32_t> stretch{~0u, ~0u};
};

// The settings come in by value, so each call starts from exactly what the test passes.
// directSound is what the useDirectSound effect answers.
Parsed Parse(std::string text, Settings s = {}, bool directSound = true) {
    Parsed p{};
    SwitchEffects effects;
    // Each effect captures p by reference, so what ParseSwitches asks of the other layers lands in
    // the result.
    effects.setStretch = [&](uint32_t w, uint32_t h) { p.stretch = {w, h}; };
    effects.useDirectSound = [&] { return directSound; };
    effects.showUsage = [&] { ++p.usage; };
    // ParseSwitches cuts the switches it takes out of text in place. Trimming afterwards leaves
    // the words that were not switches.
    p.ok = ParseSwitches(text, s, effects);
    TrimBlanks(text);
    p.rest = text;
    p.s = s;
    return p;
}

// A flag's letter matches in either case after '/'. A following letter or digit stops the match
// ("/Px", "/P1"), while '/', '-' or a blank does not. A leading '-' never starts a switch. Only
// the first match is cut, and the blank before it stays ("clip /P" leaves "clip ").
TEST(Switches, MatchingRules) {
    struct Case {
        std::string text;
        char letter;
        bool found;
        std::string rest;
    } flags[] = {
        {"clip /P", 'P', true, "clip "}, {"clip /p", 'P', true, "clip "},
        {"/Px", 'P', false, "/Px"},      {"/P1", 'P', false, "/P1"},
        {"/P/L", 'P', true, "/L"},       {"/P-x", 'P', true, "-x"},
        {"-P", 'P', false, "-P"},        {"/@ a", '@', true, " a"},
        {"/B /B", 'B', true, " /B"}, // only the first is taken
    };
    for (auto t : flags) {
        EXPECT_EQ(FindFlagSwitch(t.text, t.letter), t.found) << t.text;
        EXPECT_EQ(t.text, t.rest);
    }
    struct Number {
        std::string text;
        char letter;
        int32_t value;
        std::string rest;
    } numbers[] = {
        {"/X10/Y20", 'X', 10, "/Y20"}, {"/x10abc", 'X', 10, "abc"},
        {"/F-40 a", 'F', -40, " a"},   {"/F- a", 'F', 7, "/F- a"},
        {"/Fa", 'F', 7, "/Fa"},        {"/E99999999999", 'E', INT32_MAX, ""},
        {"/#123", '#', 123, ""},
    };
    // A number is read from the digits after the letter, and the rest is kept ("/x10abc" leaves
    // "abc"). A sign with no digit after it gives the default 7 and leaves the text alone. Too
    // many digits give INT32_MAX, and all of them are still cut.
    for (auto t : numbers) {
        EXPECT_EQ(TakeNumberSwitch(t.text, t.letter, 7), t.value) << t.text;
        EXPECT_EQ(t.text, t.rest);
    }
    // Tabs, spaces and bytes outside printable ASCII such as \x80 and \x01 are trimmed from both
    // ends, while the blank inside stays.
    std::string blanks = "\t  a b \x80\x01";
    TrimBlanks(blanks);
    EXPECT_EQ(blanks, "a b");
}

// Each case is parsed after "clip " from default settings. Every switch must be taken, leaving
// just "clip".
TEST(Switches, EachSwitchSetsItsSetting) {
    const Settings d;
    struct Case {
        std::string text;
        std::function<void(const Settings&)> check;
    } cases[] = {
        {"/L", [](auto& s) { EXPECT_EQ(s.LoopCount, -1); }},
        {"/L3", [](auto& s) { EXPECT_EQ(s.LoopCount, 3); }},
        {"/L0", [](auto& s) { EXPECT_EQ(s.LoopCount, 1); }},
        {"/F",
         [](auto& s) {
             // /F with no number sets a frame rate of 0 and turns on bit 0x80 of OpenFlags. /F-40
             // stores -4000, and /F-1 stays -1 without that bit.
             EXPECT_EQ(s.FrameRate, 0);
             EXPECT_TRUE(s.OpenFlags & 0x80);
         }},
        {"/F15", [](auto& s) { EXPECT_EQ(s.FrameRate, 15); }},
        {"/F-40", [](auto& s) { EXPECT_EQ(s.FrameRate, -4000); }},
        {"/F-1",
         [](auto& s) {
             EXPECT_EQ(s.FrameRate, -1);
             EXPECT_FALSE(s.OpenFlags & 0x80);
         }},
        {"/T1", [](auto& s) { EXPECT_EQ(s.OpenFlags & 0xFE000, 0x2000u); }},
        {"/T0", [](auto& s) { EXPECT_EQ(s.OpenFlags & 0xFE000, 0u); }},
        {"/A1", [](auto& s) { EXPECT_EQ(s.OpenFlags & 0x300000, 0x100000u); }},
        {"/A3", [](auto& s) { EXPECT_EQ(s.OpenFlags & 0x300000, 0x300000u); }},
        {"/A7", [](auto& s) { EXPECT_EQ(s.OpenFlags & 0x300000, 0u); }},
        {"/V260", [](auto& s) { EXPECT_EQ(s.DisplayFlags, 0x40u | 25); }},
        {"/V384", [](auto& s) { EXPECT_EQ(s.DisplayFlags, 0x20u); }},
        {"/V129", [](auto& s) { EXPECT_EQ(s.DisplayFlags, 0x80u | 22); }},
        {"/V2 /O",
         [](auto& s) {
             EXPECT_EQ(s.DisplayFlags & 0x1F, 24u);
             EXPECT_TRUE(s.SoundOnly);
         }},
        {"/M150000",
         [](auto& s) {
             EXPECT_EQ(s.ReadSpeed, 150000u);
             EXPECT_TRUE(s.OpenFlags & 0x800);
         }},
        {"/E65536 /G /P /N",
         [](auto& s) {
             EXPECT_EQ(s.ExtraBufferBytes, 65536u);
             EXPECT_EQ(s.OpenFlags & 0x700, 0x700u);
         }},
        {"/X10/Y20",
         [](auto& s) {
             EXPECT_EQ(s.WindowX, 10);
             EXPECT_EQ(s.WindowY, 20);
         }},
        {"/I2", [](auto& s) { EXPECT_EQ(s.DisplayFlags, 0xC200u); }},
        {"/I4 /B /C", [](auto& s) { EXPECT_EQ(s.DisplayFlags, 0x4200u | 0x100 | 0x1000); }},
        {"/R2 /U5 /S /K /Q /J /@ /D2",
         [](auto& s) {
             EXPECT_EQ(s.RemapOption, 2);
             EXPECT_EQ(s.DisabledControls, 5u);
             EXPECT_TRUE(s.ShowSummary && s.OnlyDifferences && s.CaptionFrames &&
                         s.KeepPlayingUnfocused && s.NoMMX);
             EXPECT_EQ(s.DisplayResolution, 2u);
         }},
    };
    // SCOPED_TRACE adds the switch text to any failure reported by the case's check.
    for (const auto& t : cases) {
        SCOPED_TRACE(t.text);
        Parsed p = Parse("clip " + t.text, d);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.rest, "clip");
        t.check(p.s);
    }
}

// Each text keeps a '/' that no switch took: a second /B, /Y with no number, a lone slash, "/bx".
// In each case usage is shown exactly once and parsing fails. "-B" is plain text and passes
// unchanged.
TEST(Switches, LeftoverSlashShowsUsageAndFails) {
    for (std::string text : {"clip /B /B", "clip /Y", "clip /", "a/bx"}) {
        Parsed p = Parse(text);
        EXPECT_FALSE(p.ok) << text;
        EXPECT_EQ(p.usage, 1) << text;
    }
    Parsed ok = Parse("clip -B");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.rest, "clip -B");
    EXPECT_EQ(ok.usage, 0);
}

TEST(Switches, StretchAndDirectSoundGoToTheirLayers) {
    // /W and /H go to setStretch as one pair. /Z turns on UseDirectSound only when useDirectSound
    // answers true, and here it answers false.
    Parsed p = Parse("/W640 /H400 /Z", {}, false);
    EXPECT_EQ(p.stretch, (std::pair<uint32_t, uint32_t>{640, 400}));
    EXPECT_FALSE(p.s.UseDirectSound) << "the back end could not be chosen";
    EXPECT_TRUE(Parse("/Z").s.UseDirectSound);
    // A second parse takes whether the switch is present anew.
    Settings s;
    s.NoMMX = true;
    s.RemapOption = 1;
    Parsed again = Parse("clip", s);
    EXPECT_FALSE(again.s.NoMMX);
    EXPECT_EQ(again.s.RemapOption, 0);
}

TEST(Switches, UsageTextListsEverySwitch) {
    const std::string text = UsageText();
    for (const char* sw : {"/P",   "/L##", "/F##", "/T##", "/S",   "/X##", "/Y##", "/B",   "/M##",
                           "/E##", "/G",   "/U##", "/N",   "/C",   "/O",   "/K",   "/A##", "/Z",
                           "/Q",   "/I#",  "/J",   "/R##", "/W##", "/H##", "/@",   "/D##", "/V##"})
        EXPECT_NE(text.find(std::string("    ") + sw), std::string::npos) << sw;
    // The usage text starts with "  SYNTAX: " and does not end with a CRLF. Each switch above is
    // listed after four spaces.
    EXPECT_EQ(text.substr(0, 10), "  SYNTAX: ");
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
}

} // namespace
} // namespace korva::player
