// The playback summary shown at the end with /S.
#pragma once

#include <cstdint>
#include <string>

#include "decoder/korva.h"

namespace korva::player {

// label, a / b with one decimal digit cut off (not rounded); b = 0 counts as 1.
void FormatRatio(std::string& text, const char* label, uint64_t a, uint64_t b);
void FormatNumber(std::string& text, const char* label, uint32_t n);
// "1 millisecond", "59 seconds", "1 minute 1 second", "2 hours 1 minute".
void FormatDuration(std::string& text, uint32_t milliseconds);

struct SummaryInputs {
    KorvaSummary summary{};
    uint32_t peakSecondBytes = 0, peakSecondFrame = 0;
    uint32_t screenColors = 0;
    std::string displayDescription;
};

// The summary text; empty when no frame was played.
std::string SummaryText(const SummaryInputs& in);
inline constexpr const char* kSummaryTitle = "Korvane Summary";

} // namespace korva::player
