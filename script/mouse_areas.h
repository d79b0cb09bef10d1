// The named mouse areas of the script and the stack of saved sets: INPUTCHAR names a left
// click over an area by the area's name, and an area may bring its own pointer image.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "bitmaps.h"

namespace korva::script {

constexpr int kMouseAreas = 128;
constexpr int kMouseSets = 32;
constexpr size_t kAreaNameMax = 31;

struct MouseArea {
    std::array<char, kAreaNameMax + 1> name{};
    uint8_t nameLength = 0;
    // Screen-buffer coordinates; right and bottom are outside.
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    BitmapRef image; // slot -1: the arrow
    bool hasImage = false;

    std::string_view Name() const { return {name.data(), nameLength}; }
};

// False when all 128 entries are in use.
bool AreaAdd(std::string_view name, int64_t left, int64_t top, int64_t width, int64_t height,
             int bitmapSlot);
// The newest active area named exactly so goes; the later ones move down.
void AreaRemove(std::string_view name);
// The current set becomes empty.
void AreaRemoveAll();
// False when 32 sets are saved already (nothing changes then).
bool AreaPush();
// Nothing when no set is saved.
void AreaPop();
// The newest active area containing the point, or null.
const MouseArea* AreaAt(int64_t x, int64_t y);
// Program start: no areas, no saved sets.
void AreasReset();

} // namespace korva::script
