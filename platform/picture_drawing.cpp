// 8-bit pictures drawn into the window's client area through a realized palette, stretched
// nearest-neighbour: the one drawing routine behind every windowed present that does not
// write the surface directly.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/palette_rows.h"
#include "platform/window_driver.h"

namespace korva::platform {
namespace {

// Saturates a 64-bit sum into the int32 range, so an origin or part near the limits clips instead
// of wrapping once the client offset is added.
int32_t Clamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Maps index i to value i, so RowMapper copies indexes through unchanged when no colour lookup is
// wanted.
constexpr std::array<uint32_t, 256> kIdentity = [] {
    std::array<uint32_t, 256> a{};
    for (uint32_t i = 0; i < 256; ++i) a[i] = i;
    return a;
}();

} // namespace

void DrawPicture(const Picture& picture, int32_t originX, int32_t originY, uint32_t shownWidth,
                 uint32_t shownHeight, const Rect& part, const ColourMap& map) {
    // A zero shown size would divide by zero in the column and row scaling below, and a pitch
    // below the width would make rows overlap.
    if (!picture.pixels || !picture.width || !picture.height || !shownWidth || !shownHeight ||
        picture.pitch < picture.width)
        return;
    WindowDriver& driver = Driver();
    const WindowState state = driver.State();
    if (!state.exists || !state.visible || state.minimised) return;
    const SurfaceGeometry g = driver.Geometry();
    ScreenSurface& surface = driver.Surface();

    // Every rectangle is moved from client coordinates into surface coordinates by the client
    // origin, with the sums done in 64 bits before clamping.
    const int64_t cx = g.clientX, cy = g.clientY;
    const Rect client{g.clientX, g.clientY, Clamp32(cx + state.client.Width()),
                      Clamp32(cy + state.client.Height())};
    const Rect shown{Clamp32(cx + originX), Clamp32(cy + originY),
                     Clamp32(cx + originX + int64_t(shownWidth)),
                     Clamp32(cy + originY + int64_t(shownHeight))};
    const Rect asked{Clamp32(cx + part.left), Clamp32(cy + part.top), Clamp32(cx + part.right),
                     Clamp32(cy + part.bottom)};
    // Only pixels that are asked for, covered by the shown picture, inside the client area and on
    // the surface are drawn.
    const Rect target = Intersect(Intersect(Intersect(asked, shown), client), surface.Bounds());
    if (target.Empty()) return;

    // Source column of every target column; none needed when nothing is stretched.
    const bool sameWidth = shownWidth == picture.width;
    // Source column of target.left. Columns are kept relative to it because src already starts
    // there. For example, with width 320 shown at 640 and target.left 10 past shown.left,
    // firstColumn is 5, and target column 3 gives 13*320/640 - 5 = 1.
    const uint32_t firstColumn =
        uint32_t(uint64_t(int64_t(target.left) - shown.left) * picture.width / shownWidth);
    std::vector<uint32_t> columns;
    if (!sameWidth) {
        columns.resize(size_t(target.Width()));
        for (int32_t i = 0; i < target.Width(); ++i)
            columns[size_t(i)] = uint32_t(uint64_t(int64_t(target.left) + i - shown.left) *
                                          picture.width / shownWidth) -
                                 firstColumn;
    }
    // A null xs selects the unstretched paths in the row loop.
    const uint32_t* xs = sameWidth ? nullptr : columns.data();

    // A screen that keeps indexes takes the rows as they are, its colour map kept with them.
    uint8_t* const kept = surface.IndexesFor(target, map);
    // A surface that keeps indexes takes one byte per pixel; any other surface takes its own pixel
    // size.
    const uint32_t bytes = kept ? 1 : BytesPerPixel(surface.format());
    // Identity means rows are copied without lookup: always for kept indexes, and for an 8-bit
    // surface whose colour map is marked identity.
    const bool identity = kept || (bytes == 1 && map.identity);
    const size_t pitch = kept ? surface.IndexPitch() : size_t(surface.pitch());
    uint8_t* const first = kept ? kept : surface.At(target.left, target.top);
    const size_t rowBytes = size_t(target.Width()) * bytes;
    // Splitting the map into planes is asked for only when a lookup is needed over at least 8192
    // pixels, for example 128 by 64.
    const RowMapper mapper(identity ? kIdentity.data() : map.pixel.data(), bytes,
                           !identity && int64_t(target.Width()) * target.Height() >= 8192);
    // Starts at -1 so the first row never counts as a repeat.
    int64_t previousRow = -1;
    for (int32_t y = target.top; y < target.bottom; ++y) {
        uint8_t* out = first + size_t(y - target.top) * pitch;
        const int64_t row =
            int64_t(uint64_t(int64_t(y) - shown.top) * picture.height / shownHeight);
        // When stretching taller, consecutive target rows can share a source row; the already
        // mapped row above is copied instead of mapping it again.
        if (row == previousRow) {
            std::memcpy(out, out - pitch, rowBytes); // a stretched row shown again
            continue;
        }
        previousRow = row;
        // A bottom-up picture stores its top row last, so row 0 reads memory row height-1.
        const uint32_t memoryRow =
            picture.bottomUp ? picture.height - 1 - uint32_t(row) : uint32_t(row);
        const uint8_t* src = picture.pixels + size_t(memoryRow) * picture.pitch + firstColumn;
        if (xs)
            mapper.Map(out, src, xs, uint32_t(target.Width()));
        else if (identity)
            std::memcpy(out, src, rowBytes);
        else
            mapper.Map(out, src, uint32_t(target.Width()));
    }
    // Only the drawn rectangle is reported as changed.
    surface.MarkDirty(target);
}

} // namespace korva::platform
