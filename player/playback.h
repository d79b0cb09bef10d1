// Playing the list of videos: open, show every frame in time with its sound, react to
// keys and focus, loop, and end with the summary or the closing box.
#pragma once

#include <string>

#include "player/names.h"
#include "player/settings.h"

namespace korva::player {

// The switch area embedded in the program file (208 bytes between "SELFPLAY" and
// "KORVANE!"), read up to its first NUL.
std::string EmbeddedSwitches();

// Exit status of a run.
enum class Outcome { Played = 0, Failed = 1, Usage = 2 };

// Applies the embedded switches and the command line's, then plays every name.
// `programPath` is where the player's own file is, for names of the form ":" + offset.
Outcome PlayVideos(const CommandLine& line, Settings& s, const std::string& programPath);

} // namespace korva::player
