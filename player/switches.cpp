/*
 * Reads slash switches out of a text into Settings. Each lookup scans every "/", matches the
 * letter without regard to case (except '#' and '@') and erases what it claims, so later lookups
 * and the final check see only unclaimed text. ParseSwitches runs in a fixed order. The number
 * forms of L and F are taken before their bare forms, and flags derived from several switches are
 * set after those switches. Any slash left over counts as an error. SwitchEffects lets the caller
 * act on stretch, DirectSound and usage outside the settings.
 */
#include "player/switches.h"

#include <cctype>
#include <climits>
#include <optional>

namespace korva::player {
namespace {

// Goes through unsigned char so that bytes above 127 stay valid input to toupper.
char Upper(char c) {
    return char(std::toupper(static_cast<unsigned char>(c)));
}

// '#' and '@' must match exactly; letters match in either case, so "/p" takes 'P'.
bool Matches(char c, char letter) {
    return letter == '#' || letter == '@' ? c == letter : Upper(c) == letter;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number switch, with whether it was found at all.
std::optional<int32_t> TakeNumber(std::string& text, char letter) {
    // Tries each slash in turn and skips those not followed by the letter and at least one digit,
    // so a bare "/L" or "/X-" stays for other lookups.
    for (size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1)) {
        if (at + 1 >= text.size() || !Matches(text[at + 1], letter)) continue;
        const size_t start = at + 2;
        const bool negative = start < text.size() && text[start] == '-';
        const size_t digits = start + (negative ? 1 : 0);
        if (digits >= text.size() || !IsDigit(text[digits])) continue;
        int64_t value = 0;
        size_t end = digits;
        for (; end < text.size() && IsDigit(text[end]); ++end)
            value = std::min<int64_t>(value * 10 + (text[end] - '0'), int64_t(INT32_MAX) + 1);
        value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
        // Only the switch is erased: "a /X10 b" becomes "a  b".
        text.erase(at, end - at);
        return int32_t(std::max<int64_t>(value, INT32_MIN));
    }
    return std::nullopt;
}

} // namespace

bool IsBlank(char c) {
    // Through signed char, bytes 128 to 255 turn negative and count as blank. NUL does not count
    // as blank, so trimming stops at it.
    const int v = static_cast<signed char>(c);
    return v < 0 ? true : (v >= 1 && v <= 32);
}

void TrimBlanks(std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    // Text that is all blanks becomes empty.
    text = text.substr(b, e - b);
}

bool FindFlagSwitch(std::string& text, char letter) {
    for (size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1)) {
        if (at + 1 >= text.size() || !Matches(text[at + 1], letter)) continue;
        // What follows must end the switch: NUL, a blank, "/", "-" and the like.
        const int next = at + 2 < text.size() ? static_cast<unsigned char>(text[at + 2]) : 0;
        // A byte from '0' up to 127 (a digit, letter or later punctuation) means the slash begins
        // a longer or numbered switch, so "/L5" or "/LX" is not a bare /L.
        if (next > 47 && next < 128) continue;
        // Only the slash and letter go; the terminating byte stays.
        text.erase(at, 2);
        return true;
    }
    return false;
}

int32_t TakeNumberSwitch(std::string& text, char letter, int32_t fallback) {
    // The fallback applies only when the switch is absent.
    return TakeNumber(text, letter).value_or(fallback);
}

bool ParseSwitches(std::string& text, Settings& s, const SwitchEffects& effects) {
    // Trimmed first so that edge blanks are gone before matching.
    TrimBlanks(text);
    // Absent switches fall back to the current value, so settings not named here keep what they
    // had.
    s.WindowX = TakeNumberSwitch(text, 'X', s.WindowX);
    s.WindowY = TakeNumberSwitch(text, 'Y', s.WindowY);
    if (FindFlagSwitch(text, 'B')) s.DisplayFlags |= 0x100;  // double buffer
    if (FindFlagSwitch(text, 'C')) s.DisplayFlags |= 0x1000; // keep the picture between videos
    if (FindFlagSwitch(text, 'O')) s.SoundOnly = true;
    s.ReadSpeed = uint32_t(TakeNumberSwitch(text, 'M', int32_t(s.ReadSpeed)));
    // Any nonzero read speed sets open flag 0x800, and zero clears it.
    s.OpenFlags = s.ReadSpeed ? s.OpenFlags | 0x800 : s.OpenFlags & ~0x800u;
    // The default 0xFFFFFFFF goes through int32 as -1 and comes back unchanged.
    s.ExtraBufferBytes = uint32_t(TakeNumberSwitch(text, 'E', int32_t(s.ExtraBufferBytes)));
    // /L0 is consumed as a number and leaves no bare /L behind: it plays once.
    if (const int32_t loops = TakeNumberSwitch(text, 'L', 0))
        s.LoopCount = loops;
    else if (FindFlagSwitch(text, 'L'))
        s.LoopCount = -1;
    if (FindFlagSwitch(text, 'P')) s.OpenFlags |= 0x200;
    if (FindFlagSwitch(text, 'N')) s.OpenFlags |= 0x400;
    // Assigned outright, so a parse without /@ resets NoMMX to false; /Z does the same for
    // UseDirectSound.
    s.NoMMX = FindFlagSwitch(text, '@');
    if (FindFlagSwitch(text, 'G')) s.OpenFlags |= 0x100;
    // Bits 13 to 19 hold the seven track choices. /T3 leaves 0x6000, and /T0 selects no track.
    const int32_t tracks = TakeNumberSwitch(text, 'T', int32_t(s.OpenFlags >> 13 & 0x7F));
    s.OpenFlags = (s.OpenFlags & ~0xFE000u) | (uint32_t(tracks) & 0x7F) << 13;
    // 255 stands for absent, as do negative numbers, which become huge when unsigned. Any other
    // value clears bits 20 and 21, and only 1 to 3 sets them again: /A2 gives 0x200000.
    if (const uint32_t scaling = uint32_t(TakeNumberSwitch(text, 'A', 255)); scaling < 255) {
        s.OpenFlags &= ~0x300000u;
        if (scaling >= 1 && scaling <= 3) s.OpenFlags |= scaling << 20;
    }
    if (const auto rate = TakeNumber(text, 'F')) {
        // Milliseconds per frame become the decoder's 10-microsecond units.
        s.FrameRate = *rate <= -2 && *rate >= -1500 ? *rate * 100 : *rate;
    }
    if (FindFlagSwitch(text, 'F')) s.FrameRate = 0;
    // Flag 0x80 is only ever added here, never removed.
    if (s.FrameRate != -1) s.OpenFlags |= 0x80;
    s.DisabledControls = uint32_t(TakeNumberSwitch(text, 'U', int32_t(s.DisabledControls)));
    if (FindFlagSwitch(text, 'S')) s.ShowSummary = true;
    if (FindFlagSwitch(text, 'K')) s.OnlyDifferences = true;
    if (FindFlagSwitch(text, 'Q')) s.CaptionFrames = true;
    s.UseDirectSound = FindFlagSwitch(text, 'Z');
    // Without a callback, /Z alone keeps DirectSound on; with one, its answer decides.
    if (s.UseDirectSound && effects.useDirectSound) s.UseDirectSound = effects.useDirectSound();
    // 255 means absent. Any given style first clears 0xC200, and only 1 to 4 picks from the table:
    // /I2 gives 0xC200.
    if (const int32_t style = TakeNumberSwitch(text, 'I', 255); style != 255) {
        static constexpr uint32_t kStyles[5] = {0, 0xC000, 0xC200, 0x200, 0x4200};
        s.DisplayFlags &= ~0xC200u;
        if (style >= 1 && style <= 4) s.DisplayFlags |= kStyles[style];
    }
    // Falls back to 0, not to the current value, so each parse without /R clears it.
    s.RemapOption = uint8_t(TakeNumberSwitch(text, 'R', 0));
    // The default 1024 has no 0x180 bits and is no valid mode, so an absent /V changes nothing.
    // /V258 adds smoothing 0x40 and sets mode 2, which becomes low bits 23.
    const uint32_t video = uint32_t(TakeNumberSwitch(text, 'V', 1024));
    switch (video & 0x180) {
    case 384:
        s.DisplayFlags |= 0x20;
        break; // no acceleration
    case 256:
        s.DisplayFlags |= 0x40;
        break; // smoothing
    case 128:
        s.DisplayFlags |= 0x80;
        break; // interlaced
    }
    if (const uint32_t mode = video & ~0x180u; mode >= 1 && mode <= 4)
        s.DisplayFlags = (s.DisplayFlags & ~0x1Fu) | (mode + 21);
    if (FindFlagSwitch(text, 'J')) s.KeepPlayingUnfocused = true;
    s.StretchHeight = uint32_t(TakeNumberSwitch(text, 'H', int32_t(s.StretchHeight)));
    s.StretchWidth = uint32_t(TakeNumberSwitch(text, 'W', int32_t(s.StretchWidth)));
    // Called on every parse, with the current values even when neither /W nor /H was given.
    if (effects.setStretch) effects.setStretch(s.StretchWidth, s.StretchHeight);
    s.DisplayResolution = uint32_t(TakeNumberSwitch(text, 'D', int32_t(s.DisplayResolution)));
    // Comes after /V, so sound-only replaces any video type that was chosen.
    if (s.SoundOnly)
        s.DisplayFlags = (s.DisplayFlags & ~7u) | 0x18; // standard buffer: a progress bar
    // A leftover slash, from an unknown letter or a known one in the wrong form such as "/S1",
    // fails the whole parse.
    if (text.find('/') != std::string::npos) {
        if (effects.showUsage) effects.showUsage();
        return false;
    }
    return true;
}

const char* UsageTitle() {
    return "KorvaPlay  V 3.1i - Korvane video player for Linux";
}

std::string UsageText() {
    static constexpr const char* kLines[] = {
        "  SYNTAX: KorvaPly <Korva1 Korva2...> [/Switches]",
        "  Switches:",
        "    /P  \t- Preload the entire Korvane animation.",
        "    /L##\t- Loop the animation (/L for infinite).",
        "    /F##\t- Use this frame rate (/F for fast).",
        "    /T##\t- Play the specified sound tracks.",
        "    /S  \t- Show the playback summary when finished.",
        "    /X##\t- Specifies the X coordinate of the playback.",
        "    /Y##\t- Specifies the Y coordinate of the playback.",
        "    /B  \t- Double-buffer (slower, but reduces tearing).",
        "    /M##\t- Simulate this read speed (in bytes/second).",
        "    /E##\t- Use this much extra memory for buffering.",
        "    /G  \t- Fill the extra memory buffer in KorvaOpen.",
        "    /U##\t- Disable controls: 1=pause, 2=skip, 4=quit.",
        "    /N  \t- Never skip frames when falling behind.",
        "    /C  \t- Don't clear the buffer in between animations.",
        "    /O  \t- Play sound tracks only - no video.",
        "    /K  \t- Only show differences between frames.",
        "    /A##\t- Height scaling: 1=Interlace, 2=Double, 3=Force none.",
        "    /Z  \t- Use DirectSound for sound output.",
        "    /Q  \t- Show current frame number in caption.",
        "    /I# \t- Window style: 1=thin border, 2=thin, no caption, 3=no caption, 4=nothing.",
        "    /J  \t- Don't pause the video when the focus is lost.",
        "    /R##\t- Remap options: 1=remap to current system palette, 2=don't remap at all.",
        "    /W##\t- Stretch to this width in pixels (very slow!!)",
        "    /H##\t- Stretch to this height in pixels (very slow!!)",
        "    /@  \t- Don't use MMX (even if supported by the CPU).",
        "    /D##\t- Display resolution: 1=640x400, 2=640x480, 3=800x600, 4=1024x768.",
        "    /V##\t- Video type: 1=320x240, 2=320x200, 3=Standard, 4=DIBSection.",
        "        \t    Add 128 for interlaced, 256 for smoothing, or 384 for no DirectDraw.",
    };
    std::string text;
    // Lines are joined with CRLF, with none after the last.
    for (const char* line : kLines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

} // namespace korva::player
