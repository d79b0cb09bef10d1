/*
 * Builds the end-of-run summary as one CRLF-separated text. SummaryText walks the decoder's
 * figures in a fixed order and appends each labelled line to a single string through three helpers
 * that only append.
 */
#include "player/summary.h"

namespace korva::player {
namespace {

// Adds "s" to every count except 1, so 0 gives "0 milliseconds" and 1 gives "1 second".
void Unit(std::string& text, uint32_t n, const char* word) {
    text += std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

} // namespace

void FormatRatio(std::string& text, const char* label, uint64_t a, uint64_t b) {
    // The fraction is cut off, not rounded: a = 100000 and b = 3336 give 29, and 1000000 / 3336 =
    // 299 ends in 9, which makes "29.9".
    if (b == 0) b = 1;
    text += label;
    text += std::to_string(a / b) + "." + std::to_string(a * 10 / b % 10);
}

void FormatNumber(std::string& text, const char* label, uint32_t n) {
    text += label;
    // Printed as signed, so a value of 2^31 or more shows as negative.
    text += std::to_string(int32_t(n));
}

// Below a minute only one unit is shown. Above a minute the smaller unit follows and the rest is
// dropped, so 3725000 ms is "1 hour 2 minutes" and its 5 seconds are lost.
void FormatDuration(std::string& text, uint32_t m) {
    if (m < 1000) {
        Unit(text, m, "millisecond");
    } else if (m < 60000) {
        Unit(text, m / 1000, "second");
    } else if (m < 3600000) {
        Unit(text, m / 60000, "minute");
        text += " ";
        Unit(text, m % 60000 / 1000, "second");
    } else {
        Unit(text, m / 3600000, "hour");
        text += " ";
        Unit(text, m % 3600000 / 60000, "minute");
    }
}

std::string SummaryText(const SummaryInputs& in) {
    const KorvaSummary& s = in.summary;
    if (s.FramesPlayed == 0) return {};
    std::string t;
    // FramePeriod counts 10-microsecond units, so 100000 / period is frames per second: 6667 gives
    // 14.9. Zero means no frame timing.
    if (s.FramePeriod)
        FormatRatio(t, "  Frame rate: ", 100000, s.FramePeriod);
    else
        t += "  Frame rate: As fast as possible.";
    // Frames per millisecond of TotalTime, scaled by 1000 in 64 bits so that large frame counts
    // cannot overflow.
    FormatRatio(t, "\r\n  Frame rate obtained: ", uint64_t(s.FramesPlayed) * 1000, s.TotalTime);
    FormatNumber(t, "\r\n  Total frames played: ", s.FramesPlayed);
    FormatNumber(t, "\r\n  Skipped frames: ", s.FramesSkipped);
    FormatNumber(t, "\r\n  Sound skips: ", s.SoundSkips);
    t += "\r\n  Total playback time: ";
    FormatDuration(t, s.TotalTime);
    t += "\r\n  Total open time: ";
    FormatDuration(t, s.OpenTime);
    FormatNumber(t, "\r\n\r\n  Average frame size: ", s.AverageFrameSize);
    FormatNumber(t, "\r\n  Highest one second data rate: ", in.peakSecondBytes);
    FormatNumber(t, "\r\n  Highest one second data rate start frame: ", in.peakSecondFrame);
    FormatNumber(t, "\r\n  Speed of playback device: ", s.DeviceSpeed);
    FormatNumber(t, "\r\n  Memory used for playback: ", s.PeakMemory);
    FormatNumber(t, "\r\n  Total extra buffering memory: ", s.ExtraBufferSize);
    FormatNumber(t, "\r\n  Highest extra buffering memory used: ", s.PeakBufferFill);
    // Each share is its time times 100, divided by TotalTime.
    FormatRatio(t, "\r\n\n  Percentage spent decompressing: ", uint64_t(s.DecodeTime) * 100,
                s.TotalTime);
    FormatRatio(t, "\r\n  Percentage spent blitting: ", uint64_t(s.BlitTime) * 100, s.TotalTime);
    FormatRatio(t, "\r\n  Percentage spent reading: ", uint64_t(s.ReadTime) * 100, s.TotalTime);
    FormatRatio(t, "\r\n  Percentage spent background reading: ", uint64_t(s.BackgroundTime) * 100,
                s.TotalTime);
    // The leading " (when idle)" ends the background-reading line. The slowest frame's rate is
    // 1000 divided by its time.
    FormatNumber(t, " (when idle)\r\n\n  Slowest frame: ", s.SlowestFrame);
    FormatRatio(t, "  Frame rate: ", 1000, s.SlowestFrameTime);
    if (s.FramesPlayed > 1) {
        FormatNumber(t, "\r\n  Second slowest frame: ", s.SecondSlowestFrame);
        FormatRatio(t, "  Frame rate: ", 1000, s.SecondSlowestTime);
    }
    FormatNumber(t, "\r\n\r\n  Screen colors: ", in.screenColors);
    t += "\r\n  Display blitter: " + in.displayDescription;
    return t;
}

} // namespace korva::player
