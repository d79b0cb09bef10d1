// korvaplay: plays Korvane videos in a window or full screen, with their sound.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/stop_signals.h"
#include "platform/unattended_run.h"
#include "player/names.h"
#include "player/playback.h"
#include "player/switches.h"

int main(int argc, char** argv) {
    using namespace korva::player;
    korva::platform::CatchStopSignals();
    std::vector<std::string> words;
    korva::platform::UnattendedOptions unattended;
    unattended.program = "korvaplay";
    // Unattended options are tried first on every word, so they are accepted anywhere on the line.
    // When one is taken with its value, i already points past that value.
    for (int i = 1; i < argc; ++i) {
        std::string error;
        switch (korva::platform::TakeUnattendedOption(argc, argv, i, unattended, error)) {
        case korva::platform::OptionTaken::Yes:
            continue;
        case korva::platform::OptionTaken::Bad:
            std::fprintf(stderr, "korvaplay: %s\n", error.c_str());
            return 2;
        case korva::platform::OptionTaken::No:
            break;
        }
        // Help and version exit with status 0 before UnattendedBegin, so no input is loaded and no
        // recorder is started.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s\n\n", UsageTitle());
            // Carriage returns are dropped so that text shared with the message box prints cleanly
            // on a terminal.
            for (const std::string& text = UsageText(); char c : text)
                if (c != '\r') std::putchar(c);
            std::printf(
                "\n\nNames are paths; a name without an extension gets \".Krv\".\n"
                "Keys: Space pauses, Enter steps while paused, \".\" skips to the next video,\n"
                "Escape quits, F11 or f fill the screen and back. The window can be resized:\n"
                "the picture keeps its shape, scaled by whole numbers when it fits.\n"
                "KORVANE_HEADLESS=1 plays without a window or sound device;\n"
                "KORVANE_CLOSINGBOX=0 (or ClosingBox=0 in korvane.ini) leaves out the box at\n"
                "the end. SIGINT or SIGTERM ends it with status 128 + the signal's number.\n\n"
                "Runs without a person:\n%s",
                korva::platform::UnattendedHelp());
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("korvaplay %s (KorvaPlay V 3.1i)\n", KORVA_VERSION);
            return 0;
        }
        // Every other word, unknown options included, is kept in order for SplitArguments to sort
        // into switches and names.
        words.push_back(argv[i]);
    }
    std::string error;
    // Runs only after every word has been read and before PlayVideos opens anything. A failure
    // exits with 2, the same as a bad option.
    if (!korva::platform::UnattendedBegin(unattended, error)) {
        std::fprintf(stderr, "korvaplay: %s\n", error.c_str());
        return 2;
    }
    Settings settings;
    const int status =
        int(PlayVideos(SplitArguments(words), settings, argc > 0 ? argv[0] : "korvaplay"));
    // Every run that reaches playback passes through UnattendedEnd, which turns the status into 1
    // when a requested screenshot could not be written.
    return korva::platform::ExitStatus(korva::platform::UnattendedEnd(status));
}
