// The 188 commands in ascending byte order of their names; a line record stores a command's
// index in this table.
#pragma once

#include <array>
#include <string_view>

namespace korva::script {

constexpr int kCommandCount = 188;

struct Command {
    const char* name; // upper case, letters only
    void (*handler)();
};

extern const std::array<Command, kCommandCount> kCommands;

// Binary search of an upper-cased word; -1 when it is no command.
int FindCommand(std::string_view upperWord);

} // namespace korva::script
