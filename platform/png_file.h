// Pictures of the screen saved as PNG files.
#pragma once

#include <string>

#include "platform/window.h"

namespace korva::platform {

// False (and `error` says why) when the file cannot be written.
bool SavePng(const std::string& path, const Image& image, std::string& error);

} // namespace korva::platform
