// Multimedia command strings: a small set of the command language for wave files, played
// through the sound output.
#pragma once

#include <string>
#include <string_view>

namespace korva::script {

// Runs one command string and gives its reply: a value, empty, or "Error: " and what went
// wrong or is not supported.
std::string MciSendString(std::string_view command);
// Closes every open device (the program's end).
void MciCloseAll();

} // namespace korva::script
