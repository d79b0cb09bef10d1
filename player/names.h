// The list of videos to play: taking names off it, default extensions, and telling
// switches from names on a command line where paths also start with "/".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::player {

// Takes the first name off the list: a word, or a text in double quotes that may hold
// blanks. Both are left trimmed; an empty list gives an empty name.
void TakeNextName(std::string& name, std::string& list);

// Position of the name's extension dot, if it has one in its last component.
std::optional<size_t> FindExtension(std::string_view name);
// The name with ".Krv" added when it has no extension; names of videos inside the
// player's own file (":" + offset) are left alone.
std::string WithDefaultExtension(const std::string& name);

// A command line split into the text the switch parser reads and the list of names.
struct CommandLine {
    std::string switches;
    std::string names; // names with blanks in double quotes
};
// A word is switches when it holds one "/" or is made of switch forms only ("/X10/Y20");
// a path such as /home/me/clip.krv, or any word naming an existing file, is a name.
bool IsSwitchWord(std::string_view word);
CommandLine SplitArguments(const std::vector<std::string>& words);
// The same for a text (the switch area embedded in the program file), split at blanks
// and double quotes.
CommandLine SplitText(const std::string& text);

} // namespace korva::player
