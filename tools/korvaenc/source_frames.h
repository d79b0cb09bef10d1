// The encoder's input frames, read from PNG files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/writer/video_encoder.h"

namespace korva::tools {

// Names in the order people count: runs of digits compare as numbers, so "f2" comes
// before "f10" and "f010" after "f9".
bool NaturalLess(const std::string& a, const std::string& b);

// Each argument is a PNG file, or a folder whose .png files are taken in natural order
// (NaturalLess).
// Throws std::runtime_error for a missing or empty folder.
std::vector<std::string> ExpandFrameList(const std::vector<std::string>& arguments);

// Palette PNGs come through with their indexes and colours (components rounded to the 6-bit
// scale, with a warning when that changes one; entries a PNG does not have keep the previous
// frame's colours). As soon as one frame is not a palette PNG, all frames are taken as true
// colour. Throws std::runtime_error for unreadable files and frames of different sizes.
writer::SourceFrames ReadFrames(const std::vector<std::string>& paths,
                                std::vector<std::string>& warnings,
                                const std::function<void(size_t done, size_t total)>& progress);

} // namespace korva::tools
