// The frame digest listing: one line per frame of one pass over a video.
#pragma once

#include <string>
#include <vector>

namespace korva::tools {

// Decodes frames 0 to Frames - 1 of the file into a zero-filled Width x Height buffer
// (neither interlaced nor doubled) and lists "frame <i> <picture md5> <palette md5>".
// Returns false with a message in `error` when the file cannot be opened or decoded.
// Then one line per track that opens, "track <t> <bytes> <md5>", over every byte the
// decoder writes for it in the same pass (silence included), taken by the capture output.
bool FrameDigests(const std::string& path, std::vector<std::string>& lines, std::string& error);
bool TrackDigests(const std::string& path, std::vector<std::string>& lines, std::string& error);

} // namespace korva::tools
