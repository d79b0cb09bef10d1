// A video's sound tracks as the decoder writes them in one pass over the frames.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "tools/common/sound_file.h"

namespace korva::tools {

// Every track that opens, in its own format. Throws std::runtime_error when the file cannot
// be opened or read, or sound already goes to another output.
std::array<std::optional<Sound>, 7> DecodeTracks(const std::string& path);

} // namespace korva::tools
