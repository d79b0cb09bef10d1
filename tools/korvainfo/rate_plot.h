// The data-rate plot of korvainfo: bytes per frame above, bytes in the second from each
// frame below, with the average and the peak second, drawn with cairo.
#pragma once

#include <string>

#include "tools/common/video_summary.h"

namespace korva::tools {

constexpr int kPlotWidth = 880, kPlotHeight = 560;

// Writes the plot as an RGB PNG. Throws std::runtime_error when the file cannot be written.
void WriteRatePlot(const VideoSummary& s, const std::string& path);

} // namespace korva::tools
