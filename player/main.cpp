// korvaplay: plays Korvane videos in a window or full screen, with their sound.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "player/names.h"
#include "player/playback.h"
#include "player/switches.h"

int main(int argc, char** argv) {
    using namespace korva::player;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s\n\n", UsageTitle());
            for (const std::string& text = UsageText(); char c : text)
                if (c != '\r') std::putchar(c);
            std::printf(
                "\n\nNames are paths; a name without an extension gets \".Krv\".\n"
                "Keys: Space pauses, Enter steps while paused, \".\" skips to the next video,\n"
                "Escape quits. KORVANE_HEADLESS=1 plays without a window or sound device.\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("korvaplay %s (KorvaPlay V 3.1i)\n", KORVA_VERSION);
            return 0;
        }
        words.push_back(argv[i]);
    }
    Settings settings;
    return int(PlayVideos(SplitArguments(words), settings, argc > 0 ? argv[0] : "korvaplay"));
}
