// Videos every fuzz input finds in its folder: two small ones made here (one with a ring
// frame and sound) and the shared samples when they are there. The seed scripts' test
// gives its scripts the same ones.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korva::fuzz {

using Videos = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Made once; `samples` is the folder of the shared sample videos.
const Videos& SandboxVideos(const std::string& samples);

} // namespace korva::fuzz
