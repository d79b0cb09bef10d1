/*
 * Parses and carries out the unattended-run options: an input script replayed into a headless
 * window, a virtual clock, a final screenshot and a recording of a person's input.
 * TakeUnattendedOption is called for each command-line word, UnattendedBegin once with the
 * gathered options before the program runs, and UnattendedEnd with the exit status at the end. The
 * Ending record is the only state shared between them: Begin stores the screenshot path and
 * program name in it, and End reads them back.
 */
#include "platform/unattended_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/screen.h"
#include "platform/input_recorder.h"
#include "platform/input_script.h"
#include "platform/png_file.h"
#include "platform/window_driver.h"

namespace korva::platform {
namespace {

// Where the virtual clock starts: fixed, so that two runs see the same times.
constexpr uint32_t kVirtualStart = 100000;

// An empty screenshot path makes UnattendedEnd only stop the recorder and return the status
// unchanged.
struct Ending {
    std::string screenshot; // where the last picture goes
    std::string program;    // names the program in notes
};
Ending& AtEnd() {
    static Ending ending;
    return ending;
}

} // namespace

// Accepts "--name=FILE" or "--name FILE"; in the second form `i` is moved onto the file word. For
// example "--screenshot out.png" leaves `i` on "out.png" and returns Yes. "--input=" gives an
// empty name and returns Bad. A trailing "--input" with nothing after it keeps the value it
// already had, and returns Bad only if that value is empty.
OptionTaken TakeUnattendedOption(int argc, char** argv, int& i, UnattendedOptions& options,
                                 std::string& error) {
    const char* word = argv[i];
    if (std::strcmp(word, "--virtual-clock") == 0) {
        options.virtualClock = true;
        return OptionTaken::Yes;
    }
    struct Valued {
        const char* name;
        std::string* value;
    };
    const Valued valued[] = {{"--input", &options.input},
                             {"--screenshot", &options.screenshot},
                             {"--record", &options.record}};
    for (const Valued& v : valued) {
        const size_t length = std::strlen(v.name);
        // Only a prefix match so far; the character after the name decides the form.
        if (std::strncmp(word, v.name, length) != 0) continue;
        if (word[length] == '=') {
            *v.value = word + length + 1;
        } else if (word[length] == '\0' && i + 1 < argc) {
            *v.value = argv[++i];
        } else if (word[length] != '\0') {
            // A longer word with the same start, such as "--inputs", is not this option, so the
            // next name is tried.
            continue;
        }
        if (v.value->empty()) {
            error = std::string(v.name) + " needs a file name";
            return OptionTaken::Bad;
        }
        return OptionTaken::Yes;
    }
    return OptionTaken::No;
}

const char* UnattendedHelp() {
    return "  --input FILE        the user's keys, typing, mouse, focus, close box and box\n"
           "                      answers from FILE (see the README); runs headless\n"
           "  --virtual-clock     headless, time stands still while the program works and\n"
           "                      jumps ahead when it waits: exact and repeatable runs\n"
           "  --screenshot FILE   at the end, the window's last picture as an RGB PNG\n"
           "  --record FILE       writes what the person does in the window to FILE, as an\n"
           "                      input file for --input\n";
}

// The script is loaded before anything is changed, so a bad script returns false with the
// environment, screen and clock untouched.
bool UnattendedBegin(const UnattendedOptions& options, std::string& error) {
    // The recorder hears a person at a real window; these run headless, with nobody there.
    if (!options.record.empty() && (!options.input.empty() || options.virtualClock)) {
        error = std::string("--record writes what a person does in a real window, so it "
                            "cannot go with ") +
                (options.input.empty() ? "--virtual-clock" : "--input") + ", which runs headless";
        return false;
    }
    std::vector<InputStep> steps;
    if (!options.input.empty() && !LoadInputScript(options.input, steps, error)) return false;
    if (!options.input.empty() || options.virtualClock) {
        // Sound too: a device with its own clock would make runs differ.
        ::setenv("KORVANE_HEADLESS", "1", 1);
        // The headless screen is only chosen when it is not already the running window system.
        if (WindowSystemRunning() != WindowBackend::Headless) {
            HeadlessScreenOptions screen;
            screen.format = ScreenFormatFromEnvironment(screen.format);
            headless::Use(screen);
        }
    }
    if (options.virtualClock) UseVirtualClock(kVirtualStart);
    if (!options.record.empty() && !RecorderStart(options.record, error)) return false;
    AtEnd().program = options.program;
    if (!options.screenshot.empty()) {
        AtEnd().screenshot = options.screenshot;
        // Asks for the window's last picture to be kept so that UnattendedEnd can save it.
        KeepLastPicture();
    }
    // Replay comes last and takes the loaded steps by move; it runs only with --input.
    if (!options.input.empty()) headless::Replay(std::move(steps));
    return true;
}

// The recorder is stopped on every path, before the screenshot is handled.
int UnattendedEnd(int status) {
    RecorderStop();
    const Ending& end = AtEnd();
    if (end.screenshot.empty()) return status;
    // With no window system running there is no picture, which gives the "no window was shown"
    // note below.
    const Image picture = WindowSystemRunning() == WindowBackend::None ? Image{} : LastPicture();
    if (picture.rgb.empty()) {
        std::fprintf(stderr, "%s: no window was shown, so no screenshot was written to %s\n",
                     end.program.c_str(), end.screenshot.c_str());
        return status;
    }
    std::string error;
    if (SavePng(end.screenshot, picture, error)) return status;
    // A run whose picture was asked for and is missing has not done what it was for.
    std::fprintf(stderr, "%s: screenshot not written, so the run fails: %s\n", end.program.c_str(),
                 error.c_str());
    // A failed save turns a success status of 0 into 1, and keeps any nonzero status the run
    // already had.
    return status != 0 ? status : 1;
}

} // namespace korva::platform
