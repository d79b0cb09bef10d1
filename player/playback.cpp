#include "player/playback.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "blit/korva_blit.h"
#include "decoder/korva.h"
#include "display/korva_display.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/stop_signals.h"
#include "platform/window.h"
#include "player/summary.h"
#include "player/switches.h"
#include "sound/korva_sound.h"

namespace korva::player {
namespace {

// The area a copy of the player can be given default switches and names in, by writing
// into its file. The markers only have to stand in the file around it.
struct SwitchArea {
    char start[8];
    char text[208];
    char end[8];
};
// Not const: the compiler must not assume the area holds what it was built with.
[[gnu::used]] SwitchArea switchArea = {
    {'S', 'E', 'L', 'F', 'P', 'L', 'A', 'Y'}, {}, {'K', 'O', 'R', 'V', 'A', 'N', 'E', '!'}};

constexpr const char* kTitle = "KorvaPlay";
constexpr uint8_t kEnter = 13, kSpace = 32, kSkip = '.', kEscape = 27;
// The longest a wait sleeps: the sound keeps being serviced at least this often, paused or
// not (a wave buffer holds a quarter second).
constexpr uint32_t kSoundServiceMs = 50;
// Waiting for a frame's sound to be heard, the sound is serviced this often: the next
// frame's sound may still wait for a free wave buffer.
constexpr uint32_t kHeardStepMs = 10;

// "clip.krv - KorvaPlay": the video's file name without its folders.
std::string Caption(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    return (slash == std::string::npos ? name : name.substr(slash + 1)) + " - " + kTitle;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Pause, single step and the focus hold carry over from one video to the next.
struct Player {
    Settings& s;
    const std::string& programPath;
    std::string names, list, name;
    bool several = false;
    bool paused = false, step = false, soundOn = true;
    bool ended = false, failed = false;
    KorvaSummary summary{};
    uint32_t peakBytes = 0, peakFrame = 0;

    enum class Next { Frame, Close };

    // `name` gets the default extension, as the error box then names it.
    Korva* Open(int& programFile) {
        KorvaSetReadSpeed(s.ReadSpeed);
        KorvaSetFrameRate(s.FrameRate);
        if (name[0] == ':') {
            // A video stored inside the player's own file, at this byte offset.
            programFile = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
            if (programFile < 0) programFile = ::open(programPath.c_str(), O_RDONLY | O_CLOEXEC);
            const long long offset = std::atoll(name.c_str() + 1);
            if (programFile < 0 || ::lseek(programFile, off_t(offset), SEEK_SET) != off_t(offset))
                return nullptr;
            int32_t handle = programFile;
            return KorvaOpen(&handle, s.OpenFlags | KORVA_OPEN_HANDLE, s.ExtraBufferBytes);
        }
        const std::string given = name;
        name = WithDefaultExtension(given);
        // The default extension in the case files usually have here.
        if (!Exists(name) && name != given && Exists(given + ".krv")) name = given + ".krv";
        return KorvaOpen(name.c_str(), s.OpenFlags, s.ExtraBufferBytes);
    }

    void ApplyPalette(Korva* k) {
        KorvaDisplayBuffer* buffer = KorvaDisplayCurrent();
        if (!buffer || !k->PaletteChanged || s.SoundOnly) return;
        if (s.RemapOption == 1) {
            uint8_t system[768];
            KorvaDisplayGetSystemPalette(system);
            KorvaDisplaySetPalette(buffer, system, 0);
        } else {
            KorvaDisplaySetPalette(buffer, k->Palette, 0);
        }
        // Decode straight to the nearest colours the display really has.
        if (buffer->FreeColors < 256 && s.RemapOption != 2)
            KorvaColorRemap(k, buffer->Palette, buffer->PaletteSize, buffer->PaletteFlags);
    }

    void ProgressBar(const Korva* k) {
        KorvaDisplayBuffer* b = KorvaDisplayCurrent();
        if (!b || !b->Pixels) return;
        uint8_t n = uint8_t(uint8_t(k->CurrentFrame * b->Width / std::max(k->Frames, 1u)) + 1);
        const uint32_t lit = std::min<uint32_t>(n, b->Width);
        uint8_t* row = b->Pixels + (b->BottomUp ? size_t(b->Height - 1) * b->Pitch : 0);
        std::memset(row, 9, lit);
        std::memset(row + lit, 0, b->Width - lit);
        KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, b->Width, b->Height);
    }

    void EndPlaying() {
        list.clear();
        names.clear();
        ended = true;
    }

    // Keys, focus and the clock, until the next frame is due.
    Next Wait(Korva* k) {
        step = false;
        for (;;) {
            if (platform::StopSignal() != 0) {
                EndPlaying();
                return Next::Close;
            }
            if (KorvaDisplayKeyWaiting()) {
                const uint8_t key = KorvaDisplayGetKey();
                if (key == kEnter && paused) step = true;
                if (key == kSpace && !(s.DisabledControls & 1)) {
                    KorvaSetSound(k, paused ? 0xFF : 0);
                    paused = !paused;
                }
                if (key == kSkip && !(s.DisabledControls & 2)) return Next::Close;
                if ((key == kEscape || key == KORVA_KEY_CLOSE) && !(s.DisabledControls & 4)) {
                    EndPlaying();
                    return Next::Close;
                }
            }
            const bool focus =
                s.KeepPlayingUnfocused || KorvaDisplayHasFocus(KorvaDisplayCurrent());
            if (!focus && soundOn) {
                soundOn = false;
                KorvaSetSound(k, 0);
            } else if (focus && !soundOn) {
                soundOn = KorvaSetSound(k, 1) != 0;
            }
            const bool early = KorvaMustWait(k) != 0;
            if (!early && soundOn && (!paused || step)) return Next::Frame;
            // Too early, held or paused: sleep until the user does something, the frame is
            // due or the sound wants its service.
            const bool frameDue = early && soundOn && !paused;
            KorvaDisplayIdle(frameDue ? std::clamp(KorvaTimeToNextFrame(k), 1u, kSoundServiceMs)
                                      : kSoundServiceMs);
        }
    }

    void PlayOne(Korva* k) {
        if (s.DisplayResolution) KorvaDisplaySetResolution(s.DisplayResolution);
        const uint32_t width = s.SoundOnly ? 160 : k->Width, height = s.SoundOnly ? 1 : k->Height;
        if (!KorvaDisplayOpen(width, height, s.WindowX, s.WindowY, s.DisplayFlags)) {
            KorvaDisplayMessage(nullptr, "  Error opening graphics buffer.", nullptr, nullptr, 1);
            failed = true;
            EndPlaying();
            return;
        }
        // The caption names the video; the program title stays "KorvaPlay" for the boxes.
        KorvaDisplaySetCaption(Caption(name).c_str());
        if (s.UseDirectSound) KorvaSoundSetWindow(KorvaDisplayWindow());
        if (!s.SoundOnly) KorvaDisplaySetOutput(k, 0, 0);
        const uint32_t last = k->Frames - 1;
        for (bool lastPass = false; !lastPass;) {
            ApplyPalette(k);
            if (s.OnlyDifferences) KorvaDisplayClear(0);
            KorvaDecodeFrame(k);
            WaitUntilHeard(k);
            if (s.SoundOnly)
                ProgressBar(k);
            else
                KorvaDisplayShowFrame(k);
            if (s.CaptionFrames)
                KorvaDisplaySetCaption(
                    ("KorvaPlay - Frame: " + std::to_string(k->CurrentFrame + 1)).c_str());
            if (k->CurrentFrame == last) {
                if (several || (s.LoopCount > 0 && --s.LoopCount == 0))
                    lastPass = true;
                else
                    KorvaAdvanceFrame(k); // round again, through the ring frame if there is one
            } else {
                KorvaAdvanceFrame(k);
            }
            // A file that ends early is played as far as it goes and then said to have
            // failed: its frames after that point hold nothing to wait for.
            if (k->ReadFailed) {
                std::fprintf(stderr, "korvaplay: %s ends early: frame %u of %u cannot be read\n",
                             name.c_str(), k->CurrentFrame + 1, k->Frames);
                failed = true;
                return;
            }
            if (Wait(k) == Next::Close) return;
        }
        LetSoundEnd(k);
    }

    // A sound card plays a frame's sound a little after it was queued: the picture waits
    // for it.
    void WaitUntilHeard(Korva* k) {
        const uint32_t until = platform::Milliseconds() + KorvaTimeToHeard(k);
        for (int32_t ms; (ms = int32_t(until - platform::Milliseconds())) > 0 &&
                         KorvaTimeToHeard(k) > 0 && platform::StopSignal() == 0;)
            platform::Sleep(std::min(uint32_t(ms), kHeardStepMs));
    }

    // The last frame's sound is still being heard when its frame ends: let it finish unless
    // the user asks to stop.
    void LetSoundEnd(Korva* k) {
        // Bounded: a device that stops playing must not hold the player.
        const uint32_t until = platform::Milliseconds() + KorvaSoundTimeLeft(k) + 500;
        while (platform::StopSignal() == 0 && int32_t(until - platform::Milliseconds()) > 0) {
            const uint32_t ms = KorvaSoundTimeLeft(k);
            if (ms == 0) return;
            if (KorvaDisplayKeyWaiting() && !(s.DisabledControls & 4)) {
                const uint8_t key = KorvaDisplayGetKey();
                if (key == kEscape || key == KORVA_KEY_CLOSE) {
                    EndPlaying();
                    return;
                }
            }
            KorvaDisplayIdle(std::min(ms, kSoundServiceMs));
        }
    }

    void Run() {
        list = names;
        TakeNextName(name, list);
        several = !list.empty();
        while (!name.empty()) {
            int programFile = -1;
            Korva* k = Open(programFile);
            if (!k) {
                KorvaDisplayMessage(nullptr, "  Error opening file: ", name.c_str(), ".", 1);
                // The box's words are fixed; the reason goes to stderr beside them.
                const std::string why = platform::FileProblem(name.c_str());
                std::fprintf(stderr, "korvaplay: %s: %s\n", name.c_str(),
                             why.empty() ? "not a playable Korvane video" : why.c_str());
                failed = true;
                if (programFile >= 0) ::close(programFile);
                break;
            }
            PlayOne(k);
            KorvaGetSummary(k, &summary);
            peakBytes = k->PeakSecondBytes;
            peakFrame = k->PeakSecondFrame;
            KorvaClose(k);
            if (programFile >= 0) ::close(programFile);
            // Several names: LoopCount counts passes over the whole list.
            if (several && list.empty() && !ended && (s.LoopCount < 0 || --s.LoopCount != 0))
                list = names;
            TakeNextName(name, list);
        }
        KorvaDisplayClose();
        if (s.DisplayResolution) KorvaDisplaySetResolution(0);
        // The box at the end can be left out (the summary's text is on stdout anyway).
        const bool endBox = platform::ClosingBoxWanted();
        if (s.ShowSummary) {
            SummaryInputs in;
            in.summary = summary;
            in.peakSecondBytes = peakBytes;
            in.peakSecondFrame = peakFrame;
            char description[KORVA_DISPLAY_DESCRIPTION_SIZE] = {};
            KorvaDisplayLastClosed(description, &in.screenColors);
            in.displayDescription = description;
            const std::string text = SummaryText(in);
            if (!text.empty()) {
                std::string plain;
                for (char c : text)
                    if (c != '\r') plain += c;
                std::printf("%s\n", plain.c_str()); // for logs and scripts
                std::fflush(stdout);
                // Headless, the box would only repeat it on stderr.
                if (endBox && platform::WindowSystemRunning() != platform::WindowBackend::Headless)
                    KorvaDisplayMessage(kSummaryTitle, text.c_str(), nullptr, nullptr, 0);
            }
        } else if (s.ShowAbout && endBox) {
            KorvaDisplayMessage("KorvaPlay - V3.1i",
                                "  KorvaPlay plays Korvane videos (.krv) with their sound.\r\n"
                                "  Space pauses, Enter steps, \".\" skips, Escape quits.",
                                nullptr, nullptr, 0);
        }
    }
};

} // namespace

std::string EmbeddedSwitches() {
    // Read through a volatile pointer: the bytes may have been written into the file.
    const volatile char* text = switchArea.text;
    std::string out;
    for (size_t i = 0; i < sizeof switchArea.text && text[i]; ++i) out += text[i];
    return out;
}

Outcome PlayVideos(const CommandLine& line, Settings& s, const std::string& programPath) {
    KorvaDisplaySetTitle(kTitle);
    // A viewer's window: resizable, F11 or "f" cover the screen; the player's own keys
    // (Space, Enter, ".", Escape) are others.
    KorvaDisplayLetUserSize(1);
    SwitchEffects effects;
    effects.setStretch = [](uint32_t w, uint32_t h) { KorvaDisplaySetStretch(w, h); };
    effects.useDirectSound = [] { return KorvaSoundUseDirectSound(nullptr) != 0; };
    effects.showUsage = [] {
        KorvaDisplayMessage(UsageTitle(), UsageText().c_str(), nullptr, nullptr, 0);
    };

    std::string names;
    if (const std::string area = EmbeddedSwitches(); !area.empty()) {
        CommandLine embedded = SplitText(area);
        if (!ParseSwitches(embedded.switches, s, effects)) return Outcome::Usage;
        names = embedded.names;
    }
    std::string switches = line.switches;
    s.HostWindow = uint64_t(uint32_t(TakeNumberSwitch(switches, '#', 0)));
    FindFlagSwitch(switches, '#'); // there is no host program here to talk to
    if (!ParseSwitches(switches, s, effects)) return Outcome::Usage;
    if (!line.names.empty()) names += (names.empty() ? "" : " ") + line.names;
    TrimBlanks(names);
    if (names.empty()) {
        effects.showUsage();
        return Outcome::Usage;
    }
    if (s.NoMMX) KorvaUseMMX(0);
    Player player{s, programPath, names, {}, {}};
    player.Run();
    return player.failed ? Outcome::Failed : Outcome::Played;
}

} // namespace korva::player
