// The player's switches: "/P", "/L##", ... matched, applied to the settings and removed
// from the text they came in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "player/settings.h"

namespace korva::player {

// A blank is any byte from 1 to 32 or from 128 to 255.
bool IsBlank(char c);
void TrimBlanks(std::string& text);

// "/X" followed by a byte of 47 or less, or 128 or more: removed, true.
bool FindFlagSwitch(std::string& text, char letter);
// "/X" followed by digits (or "-" and digits): removed with its number, which is returned.
int32_t TakeNumberSwitch(std::string& text, char letter, int32_t fallback);

// What parsing does outside the settings.
struct SwitchEffects {
    std::function<void(uint32_t width, uint32_t height)> setStretch;
    std::function<bool()> useDirectSound;
    std::function<void()> showUsage;
};

// Applies every switch of the text in their fixed order; false (after the usage message)
// when a "/" is left over.
bool ParseSwitches(std::string& text, Settings& s, const SwitchEffects& effects);

// The usage message: its title and text.
const char* UsageTitle();
std::string UsageText();

} // namespace korva::player
