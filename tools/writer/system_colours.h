// The 20 colours a 256-colour screen keeps for itself: palette entries 0-9 and 246-255
// show the system's colours there, whatever a video asks, so pictures meant for such a
// screen leave them unused.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/writer/picture_encoder.h"

namespace korva::writer {

constexpr unsigned kFirstFreeEntry = 10, kEndFreeEntry = 246;

// Moves the pixels of palette pictures off the reserved entries, to entries no picture
// uses, taking their colours along in every palette (so colour cycling still works); the
// reserved entries become black. When the pictures use more than the 236 free entries in
// all, each reserved one left over is merged into the free entry nearest its colour in
// the first picture's palette. Returns the number of entries merged.
size_t FreeSystemColours(std::vector<Picture>& pictures);

} // namespace korva::writer
