/*
 * Keeps the mouse areas in one fixed array of 128 entries whose active set is the entries from
 * base up to count. AreaPush saves count and base and starts an empty set above them. AreaPop
 * restores them, dropping every area added since. Lookups and removals search newest first and
 * only within the active set, so the areas of saved sets stay hidden until their set is popped
 * back.
 */
#include "mouse_areas.h"

#include <algorithm>

namespace korva::script {
namespace {

struct AreaTable {
    std::array<MouseArea, kMouseAreas> areas{};
    int count = 0, base = 0;
    struct Saved {
        int count = 0, base = 0;
    };
    std::array<Saved, kMouseSets> sets{};
    int depth = 0;
};

AreaTable& Table() {
    static AreaTable table;
    return table;
}

} // namespace

// The name is cut to 31 characters. A width or height of 0 or less gives an area that no point is
// inside.
bool AreaAdd(std::string_view name, int64_t left, int64_t top, int64_t width, int64_t height,
             int bitmapSlot) {
    AreaTable& t = Table();
    if (t.count >= kMouseAreas) return false;
    MouseArea& a = t.areas[size_t(t.count++)];
    a = MouseArea{};
    a.nameLength = uint8_t(std::min(name.size(), kAreaNameMax));
    std::copy_n(name.data(), a.nameLength, a.name.data());
    a.left = left;
    a.top = top;
    a.right = left + width;
    a.bottom = top + height;
    a.hasImage = bitmapSlot >= 0;
    if (a.hasImage) a.image = RefTo(bitmapSlot);
    return true;
}

void AreaRemove(std::string_view name) {
    AreaTable& t = Table();
    for (int i = t.count - 1; i >= t.base; --i) {
        if (t.areas[size_t(i)].Name() != name) continue;
        std::move(t.areas.begin() + i + 1, t.areas.begin() + t.count, t.areas.begin() + i);
        --t.count;
        return;
    }
}

void AreaRemoveAll() {
    // Only the current set empties; saved sets below base are untouched.
    Table().count = Table().base;
}

bool AreaPush() {
    AreaTable& t = Table();
    if (t.depth >= kMouseSets) return false;
    t.sets[size_t(t.depth++)] = {t.count, t.base};
    t.base = t.count;
    return true;
}

void AreaPop() {
    AreaTable& t = Table();
    if (t.depth == 0) return;
    const AreaTable::Saved saved = t.sets[size_t(--t.depth)];
    t.count = saved.count;
    t.base = saved.base;
}

const MouseArea* AreaAt(int64_t x, int64_t y) {
    const AreaTable& t = Table();
    for (int i = t.count - 1; i >= t.base; --i) {
        const MouseArea& a = t.areas[size_t(i)];
        if (x >= a.left && x < a.right && y >= a.top && y < a.bottom) return &a;
    }
    return nullptr;
}

void AreasReset() {
    Table() = AreaTable{};
}

} // namespace korva::script
