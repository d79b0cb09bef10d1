// User settings and debug output.
#pragma once

#include <cstdint>
#include <string>

namespace korva::platform {

// Integer `key` of `[section]` in korvane.ini in the XDG config directory
// ($XDG_CONFIG_HOME, else ~/.config). The environment variable KORVANE_<KEY>
// (key in capitals) overrides the file. Returns `fallback` when neither is set.
int32_t ProfileInt(const char* section, const char* key, int32_t fallback);

// Text of `key` in `[section]` of korvane.ini (blanks around it removed); `fallback` when
// the key is not there. An empty value is a value.
std::string ProfileString(const char* section, const char* key, const std::string& fallback);

// Path of the settings file that ProfileInt reads.
std::string ProfilePath();

// Debug text goes to stderr as it is given.
void DebugText(const char* text);

} // namespace korva::platform
