// What the tools say when a file does not open as a video: the reason, not only the name.
#pragma once

#include <string>

namespace korva::tools {

// "cannot open PATH: " and why: no such file, a folder, empty, unreadable (the system's
// words), not a Korvane video, a header cut short, or tables the decoder refuses.
std::string CannotOpen(const std::string& path);

} // namespace korva::tools
