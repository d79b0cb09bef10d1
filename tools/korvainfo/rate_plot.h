// The data-rate plot of korvainfo: bytes per frame above, the one-second window below.
#pragma once

#include <string>

#include "tools/common/video_summary.h"

namespace korva::tools {

// Writes the plot as an RGB PNG. Throws std::runtime_error when the file cannot be written.
void WriteRatePlot(const VideoSummary& s, const std::string& path);

} // namespace korva::tools
