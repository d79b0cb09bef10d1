// A 3 x 5 pixel font for the few labels of the data-rate plot.
#pragma once

#include <array>

namespace korva::tools {

// Rows top to bottom, bit 2 the leftmost pixel; all zero for characters it lacks.
std::array<unsigned char, 5> PlotGlyph(char c);

} // namespace korva::tools
