// The korvascript program: command line, start-up, the run of the script, the error return
// point and shutdown; and the waits that keep sound and the window alive.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "animations.h"
#include "bitmaps.h"
#include "decoder/korva.h"
#include "display/korva_display.h"
#include "file_slots.h"
#include "font.h"
#include "input_wait.h"
#include "mci.h"
#include "mouse_areas.h"
#include "paths.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/stop_signals.h"
#include "platform/unattended_run.h"
#include "platform/window.h"
#include "pointer.h"
#include "print_device.h"
#include "program.h"
#include "screen_state.h"
#include "state.h"
#include "text_state.h"

namespace korva::script {
namespace {

constexpr const char* kSyntaxTitle = "KorvaScript V 3.1i - Korvane script interpreter";
constexpr const char* kSyntaxText = "  Syntax:  KorvaScr  <Korvane Script[.ss]>";
constexpr const char* kClosingTitle = "KorvaScript - V3.1i";
constexpr const char* kClosingText =
    " KorvaScript runs Korvane presentation scripts: videos, pictures, text and sound.";
// Virtual time moves in steps of this size, so that sound is serviced along the way.
constexpr uint32_t kVirtualWaitStepMs = 20;
// With nothing to service, virtual time moves in steps this long; messages are still pumped.
constexpr uint32_t kQuietVirtualStepMs = 1000;
// A real wait sleeps at most this long between sound services (a wave buffer holds a
// quarter second); window messages wake it sooner.
constexpr uint32_t kSoundServiceMs = 50;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// "/#" and its window handle: there is no host program here, so it is only taken off.
void TakeHostSwitch(std::string& line) {
    for (size_t at = line.find("/#"); at != std::string::npos; at = line.find("/#", at)) {
        size_t end = at + 2;
        if (end < line.size() && line[end] == '-' && end + 1 < line.size() &&
            IsDigit(line[end + 1]))
            ++end;
        const size_t digits = end;
        while (end < line.size() && IsDigit(line[end])) ++end;
        const auto next = static_cast<unsigned char>(end < line.size() ? line[end] : 0);
        if (end > digits || next <= 47 || next >= 128)
            line.erase(at, end - at);
        else
            at += 2;
    }
}

// Names are POSIX paths, so a '/' alone does not make a switch: a word is one of the old
// switches only when it starts with '/', holds no other '/', and names nothing that exists.
bool IsSwitchWord(const std::string& word) {
    if (word.empty() || word[0] != '/') return false;
    if (word.find('/', 1) != std::string::npos) return false;
    return !Exists(word) && !Exists(word + ".ss");
}

bool HasSwitch(std::string rest) {
    std::string word;
    for (;;) {
        TrimLeading(rest);
        if (rest.empty()) return false;
        size_t end = 0;
        while (end < rest.size() && !IsBlank(rest[end])) ++end;
        word.assign(rest, 0, end);
        rest.erase(0, end);
        if (!word.empty() && word[0] == '"') word.erase(0, 1);
        if (IsSwitchWord(word)) return true;
    }
}

// The first argument: a double-quoted text or the first word (with the comma rule).
std::string TakeScriptName(std::string& line) {
    std::string name;
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        const size_t stop = close == std::string::npos ? line.size() : close;
        name.assign(line, 1, stop - 1);
        line.erase(0, close == std::string::npos ? line.size() : close + 1);
        TrimBlanks(name);
        TrimLeading(line);
    } else {
        SplitFirstWord(name, line);
    }
    return name;
}

void SyntaxBox() {
    KorvaDisplayMessage(kSyntaxTitle, kSyntaxText, nullptr, nullptr, 0);
}

} // namespace

const std::string& ScriptName() {
    return g.scriptName;
}
const std::string& ScriptCommandLine() {
    return g.commandLine;
}
const std::string& ProgramPath() {
    return g.programPath;
}
const std::string& LastReport() {
    return g.lastReport;
}

uint32_t SystemTimer() {
    return platform::Milliseconds();
}

namespace {

void Wait(uint32_t t, uint32_t virtualStepMs) {
    uint32_t now = SystemTimer();
    if (g.stepLimit != 0 && t > now && t - now > kLimitedWaitMs) t = now + kLimitedWaitMs;
    const bool virtualClock = platform::ClockIsVirtual();
    // A stop signal ends the wait; the run ends after the command.
    while (now < t && platform::StopSignal() == 0) {
        KorvaSoundService();
        if (virtualClock)
            platform::Sleep(std::min(t - now, virtualStepMs));
        else if (KorvaDisplayWindow())
            KorvaDisplayIdle(std::min(t - now, kSoundServiceMs));
        else
            platform::Sleep(std::min(t - now, kSoundServiceMs));
        if (KorvaDisplayWindow()) KorvaDisplayPumpMessages();
        now = SystemTimer();
    }
}

} // namespace

void WaitUntil(uint32_t t) {
    Wait(t, kVirtualWaitStepMs);
}

void WaitUntilQuiet(uint32_t t) {
    Wait(t, kQuietVirtualStepMs);
}

namespace {

// What the file commands keep between commands ends with the run: the print job goes out
// before its slot would be closed unfinished, the search and the multimedia devices close.
void EndFileCommands() {
    PrintDeviceClose();
    FindClose();
    MciCloseAll();
}

} // namespace

void ResetInterpreter() {
    EndFileCommands();
    FileSlotCloseAll();
    ResetVariables();
    const std::string programPath = g.programPath;
    g = InterpreterState{};
    g.programPath = programPath;
    g.labels.reserve(kMaxLabels);
    RandomSeed(0);
}

int RunCommandLine(std::string_view commandLine, const RunOptions& options) {
    std::string line(commandLine);
    TakeHostSwitch(line);
    if (KorvaDisplayWindow()) KorvaDisplayPumpMessages();

    g.indent.clear();
    g.control = ControlNone;
    g.lastReport.clear();
    g.steps = 0;
    g.stepLimit = options.stepLimit;
    g.gosubDepth = 0;
    g.labels.clear();
    g.labelBase = 0;
    g.records = nullptr;
    g.position = g.end = 0;
    ResetScreen();
    RandomSeed(SystemTimer());
    TextReset();
    TextCursorMove(0, 0);
    PointerReset();
    AreasReset();
    UseBuiltInFont();
    InputReset();
    KorvaDisplaySetTitle("KorvaScript");
    EndFileCommands();
    AnimationCloseAll();
    BitmapFreeAll();
    FileSlotCloseAll();
    g.debugSlot = -1;

    TrimBlanks(line);
    std::string name = TakeScriptName(line);
    bool syntax = IsSwitchWord(name) || HasSwitch(line);
    g.commandLine = line.substr(0, kCommandLineMax);

    int status = 0;
    if (!syntax) {
        g.scriptName.clear();
        // Over the script window only the software pointer shows.
        platform::ShowCursor(false);
        if (!options.debugFile.empty()) {
            const int slot = FileSlotOpen(options.debugFile.c_str(), SlotCreate);
            if (slot != kNoSlot) g.debugSlot = slot;
        }
        try { // the error return point: every fatal report comes back here
            if (!name.empty()) {
                if (!ScriptRun(name, {})) ScriptError("  Error opening:\r\n    ", name, "\r\n");
            } else {
                std::string fallback = "autoexec.ss";
                syntax = !ScriptRun(fallback, {});
            }
        } catch (const ScriptAbort&) {
            status = 1;
        }
        EndFileCommands();
        FileSlotCloseAll();
        g.debugSlot = -1;
        if (KorvaDisplayWindow()) KorvaDisplayClose();
        TextReset();
        PointerReset();
        AreasReset();
        platform::ShowCursor(true);
        // Nothing runs after the script, so its pictures go with it.
        AnimationCloseAll();
        BitmapFreeAll();
    }
    if (syntax) {
        SyntaxBox();
        status = 2;
    }
    KorvaDisplaySetResolution(0);
    if (options.closingBox) KorvaDisplayMessage(kClosingTitle, kClosingText, nullptr, nullptr, 0);
    return status;
}

int ProgramMain(int argc, char** argv) {
    platform::CatchStopSignals();
    std::string line;
    platform::UnattendedOptions unattended;
    unattended.program = "korvascript";
    // Options come before the script's name: the words after it are the script's own.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        if (options && (std::strncmp(argv[i], "--", 2) == 0 || std::strcmp(argv[i], "-h") == 0)) {
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                std::printf(
                    "Usage: korvascript [OPTIONS] [SCRIPT[.ss]] [ARGUMENTS...]\n\n"
                    "Runs a Korvane script; without a name, \"autoexec.ss\" of the current "
                    "folder.\n"
                    "The script name is a path; a name without an extension gets \".ss\".\n"
                    "The arguments are the script's own command line (SYSTEMCOMMANDLINE).\n"
                    "Exit status: 0 after a normal end, 1 after an error, 2 for a bad command "
                    "line,\n"
                    "128 + the signal's number after SIGINT or SIGTERM.\n"
                    "KORVANE_HEADLESS=1 runs without a window or sound device;\n"
                    "KORVANE_CLOSINGBOX=0 (or ClosingBox=0 in korvane.ini) leaves out the closing "
                    "box.\n\n"
                    "Options, before the script's name:\n%s",
                    platform::UnattendedHelp());
                return 0;
            }
            if (std::strcmp(argv[i], "--version") == 0) {
                std::printf("korvascript %s\n", KORVA_VERSION);
                return 0;
            }
            std::string error;
            switch (platform::TakeUnattendedOption(argc, argv, i, unattended, error)) {
            case platform::OptionTaken::Yes:
                continue;
            case platform::OptionTaken::Bad:
                std::fprintf(stderr, "korvascript: %s\n", error.c_str());
                return 2;
            case platform::OptionTaken::No:
                std::fprintf(stderr, "korvascript: unknown option %s (see --help)\n", argv[i]);
                return 2;
            }
        }
        options = false;
        const bool quote = std::strpbrk(argv[i], " \t") != nullptr || argv[i][0] == '\0';
        if (!line.empty()) line += ' ';
        if (quote) line += '"';
        line += argv[i];
        if (quote) line += '"';
    }
    if (argc > 0) {
        char* full = ::realpath(argv[0], nullptr);
        g.programPath = full ? full : argv[0];
        std::free(full);
    }
    std::string error;
    if (!platform::UnattendedBegin(unattended, error)) {
        std::fprintf(stderr, "korvascript: %s\n", error.c_str());
        return 2;
    }
    RunOptions run;
    run.closingBox = platform::ClosingBoxWanted();
    const int status = RunCommandLine(line, run);
    return platform::ExitStatus(platform::UnattendedEnd(status));
}

} // namespace korva::script
