/*
 * Keeps an emulated screen's pixels in rows padded to four bytes, together with a 256-entry system
 * palette whose reserved entries programs cannot overwrite, and one rectangle covering everything
 * changed since it was last taken. Reset chooses the format and palette and ends in Resize, which
 * reallocates and fills with the background. Realize maps a program's logical palette onto system
 * pixels, writing entries first when the program is in the foreground. Drawing through a colour
 * map may instead leave only indexes in the kept areas; every path that reads or writes pixels
 * calls Settle first, which turns those indexes into pixels through the map they were drawn with.
 */
#include "platform/screen_surface.h"

#include "platform/palette_rows.h"

#include <algorithm>
#include <cstring>

namespace korva::platform {
namespace {

// The colours an 8-bit screen keeps for itself: the low half goes to the first entries,
// the high half to the last, so white is always entry 255.
constexpr Rgb kLowReserved[10] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                  {192, 220, 192}, {166, 202, 240}};
constexpr Rgb kHighReserved[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                   {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                   {0, 255, 255},   {255, 255, 255}};
constexpr Rgb kDesktop{0, 128, 128};

// Repeats the top bits in the low ones so the full range maps onto 0–255: 31 gives 255, 16 gives
// 132, 0 gives 0.
uint32_t Expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

// Same for six bits: 63 gives 255, 32 gives 130.
uint32_t Expand6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

// Low bits are dropped: (255, 128, 64) in Rgb565 is 31<<11 | 32<<5 | 8 = 0xFC08; every other
// format, Indexed8 included, packs to 0x00RRGGBB.
uint32_t PackIn(PixelFormat format, Rgb c) {
    switch (format) {
    case PixelFormat::Rgb555:
        return uint32_t(c.r >> 3) << 10 | uint32_t(c.g >> 3) << 5 | uint32_t(c.b >> 3);
    case PixelFormat::Rgb565:
        return uint32_t(c.r >> 3) << 11 | uint32_t(c.g >> 2) << 5 | uint32_t(c.b >> 3);
    default:
        return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
}

// Inverse of PackIn with the bits widened again, so 0xFC08 in Rgb565 shows as (255, 130, 66).
Rgb UnpackIn(PixelFormat format, uint32_t p) {
    switch (format) {
    case PixelFormat::Rgb555:
        return {uint8_t(Expand5((p >> 10) & 31)), uint8_t(Expand5((p >> 5) & 31)),
                uint8_t(Expand5(p & 31))};
    case PixelFormat::Rgb565:
        return {uint8_t(Expand5((p >> 11) & 31)), uint8_t(Expand6((p >> 5) & 63)),
                uint8_t(Expand5(p & 31))};
    default:
        return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    }
}

// Little-endian; four-byte pixels take their low three bytes only, so the top byte never affects
// the colour.
uint32_t LoadPixel(const uint8_t* at, PixelFormat format) {
    switch (BytesPerPixel(format)) {
    case 1:
        return at[0];
    case 2:
        return uint32_t(at[0]) | uint32_t(at[1]) << 8;
    case 3:
        return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
    default:
        return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
    }
}

// Squared distance in RGB; at most 3 × 255² = 195075, well within 32 bits.
uint32_t Distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return uint32_t(dr * dr + dg * dg + db * db);
}

} // namespace

// Values outside the listed formats are treated as four bytes.
uint32_t BytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::Indexed8:
        return 1;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
        return 2;
    case PixelFormat::Rgb888:
        return 3;
    case PixelFormat::Xrgb8888:
        return 4;
    }
    return 4;
}

uint32_t BitsPerPixel(PixelFormat format) {
    return format == PixelFormat::Indexed8 ? 8 : 8 * BytesPerPixel(format);
}

// The colour a screen of this format really shows for `colour`, after its bits are dropped and
// widened again.
Rgb AsShown(PixelFormat format, Rgb colour) {
    return UnpackIn(format, PackIn(format, colour));
}

// Not normalised: rectangles that do not meet give right below left or bottom below top.
Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Rect Union(const Rect& a, const Rect& b) {
    // An empty side is ignored, so an empty dirty rectangle does not pull the union out to the
    // origin.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Little-endian like LoadPixel; four-byte pixels are copied in the host's own byte order.
void StorePixel(uint8_t* at, PixelFormat format, uint32_t pixel) {
    switch (BytesPerPixel(format)) {
    case 1:
        at[0] = uint8_t(pixel);
        break;
    case 2:
        at[0] = uint8_t(pixel);
        at[1] = uint8_t(pixel >> 8);
        break;
    case 3:
        at[0] = uint8_t(pixel);
        at[1] = uint8_t(pixel >> 8);
        at[2] = uint8_t(pixel >> 16);
        break;
    default:
        std::memcpy(at, &pixel, 4);
        break;
    }
}

// Palette and reserved flags are set up before Resize because Resize fills with Background(),
// which reads them.
void ScreenSurface::Reset(PixelFormat format, uint32_t width, uint32_t height,
                          uint32_t reservedColours, bool noStatic) {
    format_ = format;
    // What each 16-bit pixel value shows, for showing many of them quickly.
    wide_.clear();
    // 65536 entries, one per 16-bit value, only for two-byte formats; ToXrgb looks pixels up here
    // instead of unpacking each one.
    if (BytesPerPixel(format) == 2) {
        wide_.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v) {
            const Rgb c = UnpackIn(format, v);
            wide_[v] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
    }
    noStatic_ = noStatic && format == PixelFormat::Indexed8;
    // Clamped to 20 and rounded down to even so both ends get the same count: 7 gives 6, 25 gives
    // 20; true-colour screens reserve none.
    reservedCount_ = format == PixelFormat::Indexed8 ? std::min(reservedColours, 20u) & ~1u : 0;
    reserved_.fill(false);
    // Entries nobody reserved hold whatever other programs left there.
    for (uint32_t i = 0; i < 256; ++i) palette_[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    // Without static colours only black at 0 and white at 255 are held.
    if (noStatic_) {
        palette_[0] = {0, 0, 0};
        palette_[255] = {255, 255, 255};
        reserved_[0] = reserved_[255] = true;
    } else {
        // With 20 reserved, entries 0–9 and 246–255 are held; with 4, entries 0–1 take the first
        // two low colours and 254–255 the last two high ones, so white stays at 255.
        const uint32_t half = reservedCount_ / 2;
        for (uint32_t i = 0; i < half; ++i) {
            palette_[i] = kLowReserved[i];
            palette_[256 - half + i] = kHighReserved[10 - half + i];
            reserved_[i] = reserved_[256 - half + i] = true;
        }
    }
    Resize(width, height);
}

void ScreenSurface::Resize(uint32_t width, uint32_t height) {
    // Kept indexes are laid out by the old width, so they are dropped before At() in Fill could
    // settle them into the new buffer.
    kept_.clear(); // all of it is filled anew
    width_ = width;
    height_ = height;
    // Rows are rounded up to four bytes: width 3 in Rgb888 is 9 bytes, padded to 12.
    pitch_ = (width * BytesPerPixel(format_) + 3) & ~3u;
    pixels_.assign(size_t(pitch_) * height, 0);
    Fill(Bounds(), Background());
    dirty_ = Bounds();
}

uint32_t ScreenSurface::SetPaletteEntries(uint32_t first, uint32_t count, const Rgb* colours) {
    uint32_t changed = 0;
    for (uint32_t i = first; i < 256 && i - first < count; ++i) {
        // Reserved entries and entries already holding the colour are not counted, so the result
        // is only what really changed.
        if (reserved_[i] || palette_[i] == colours[i - first]) continue;
        palette_[i] = colours[i - first];
        ++changed;
    }
    // Only 8-bit pixels depend on the palette, so only then is the whole screen redrawn.
    if (changed && format_ == PixelFormat::Indexed8) dirty_ = Bounds();
    return changed;
}

void ScreenSurface::Flush() {
    // Every unreserved entry becomes black; true-colour screens are left as they are.
    if (format_ != PixelFormat::Indexed8) return;
    for (uint32_t i = 0; i < 256; ++i)
        if (!reserved_[i]) palette_[i] = {0, 0, 0};
    dirty_ = Bounds();
}

uint32_t ScreenSurface::Realize(const LogicalPalette& logical, bool foreground, ColourMap& map) {
    const uint32_t count = std::min(logical.count, 256u);
    // Indexes past the logical palette's size stand for black.
    auto colour = [&](uint32_t i) { return i < count ? logical.colours[i] : Rgb{}; };
    if (format_ != PixelFormat::Indexed8) {
        // On true colour the map holds packed pixel values rather than indexes, so it is never the
        // identity.
        for (uint32_t i = 0; i < 256; ++i) map.pixel[i] = Pack(colour(i));
        map.identity = false;
        return 0;
    }
    uint32_t changed = 0;
    if (foreground) {
        for (uint32_t i = 0; i < count; ++i) {
            // An entry is written only when neither the logical palette nor the system reserves
            // it.
            if (logical.reserved[i] || reserved_[i] || palette_[i] == logical.colours[i]) continue;
            palette_[i] = logical.colours[i];
            ++changed;
        }
        if (changed) dirty_ = Bounds();
    }
    // Each logical index keeps its own entry when that entry already shows its colour; otherwise
    // every entry is searched and the lowest index at the least distance wins, ties going to the
    // first found.
    map.identity = true;
    for (uint32_t i = 0; i < 256; ++i) {
        const Rgb c = colour(i);
        uint32_t best = i;
        if (!(palette_[i] == c)) {
            uint32_t bestDistance = ~0u;
            for (uint32_t j = 0; j < 256; ++j) {
                const uint32_t d = Distance(palette_[j], c);
                if (d < bestDistance) bestDistance = d, best = j;
            }
        }
        map.pixel[i] = best;
        // The identity holds only if all 256 indexes map to themselves, including those past
        // `count`, which need black at their own entry.
        map.identity = map.identity && best == i;
    }
    return changed;
}

uint32_t ScreenSurface::Pack(Rgb colour) const {
    return PackIn(format_, colour);
}

Rgb ScreenSurface::Shown(const uint8_t* pixel) const {
    if (format_ == PixelFormat::Indexed8) return palette_[*pixel];
    return UnpackIn(format_, LoadPixel(pixel, format_));
}

uint32_t ScreenSurface::Background() const {
    if (format_ != PixelFormat::Indexed8) return Pack(kDesktop);
    // Entry 6 is the desktop colour only when at least 14 colours are reserved (kLowReserved[6]
    // equals kDesktop); otherwise, as without static colours, black entry 0.
    return reserved_[6] && palette_[6] == kDesktop ? 6 : 0;
}

void ScreenSurface::Fill(const Rect& area, uint32_t pixel) {
    const Rect r = Intersect(area, Bounds());
    if (r.Empty()) return;
    const uint32_t bytes = BytesPerPixel(format_);
    // At() settles kept indexes first; otherwise a later Settle would paint their old content over
    // this fill.
    uint8_t* first = At(r.left, r.top);
    // One row is stored pixel by pixel and then copied to each following row.
    for (int32_t x = 0; x < r.Width(); ++x) StorePixel(first + size_t(x) * bytes, format_, pixel);
    for (int32_t y = 1; y < r.Height(); ++y)
        std::memcpy(first + size_t(y) * pitch_, first, size_t(r.Width()) * bytes);
    MarkDirty(r);
}

void ScreenSurface::ToXrgb(const Rect& area, uint32_t* out, size_t outPitch) const {
    // `area` is read without clipping, so it has to lie within Bounds.
    Settle();
    const uint32_t bytes = BytesPerPixel(format_);
    // 8-bit pixels through the system palette as it is now.
    uint32_t indexed[256];
    if (format_ == PixelFormat::Indexed8)
        for (uint32_t v = 0; v < 256; ++v)
            indexed[v] =
                uint32_t(palette_[v].r) << 16 | uint32_t(palette_[v].g) << 8 | palette_[v].b;
    for (int32_t y = area.top; y < area.bottom; ++y, out += outPitch) {
        const uint8_t* p = pixels_.data() + size_t(y) * pitch_ + size_t(area.left) * bytes;
        const int32_t n = area.Width();
        // Four-byte pixels are copied word for word, their top byte included.
        if (format_ == PixelFormat::Xrgb8888) {
            std::memcpy(out, p, size_t(n) * 4);
        } else if (format_ == PixelFormat::Indexed8) {
            for (int32_t x = 0; x < n; ++x) out[x] = indexed[p[x]];
        } else if (bytes == 2) {
            // Each 16-bit value is looked up in the table built by Reset.
            for (int32_t x = 0; x < n; ++x, p += 2) out[x] = wide_[uint32_t(p[0]) | p[1] << 8];
        } else {
            for (int32_t x = 0; x < n; ++x, p += 3)
                out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        }
    }
}

// The image always has the full size of `area` (zero for a negative side); parts outside the
// screen stay black.
Image ScreenSurface::Capture(const Rect& area) const {
    Settle();
    Image image;
    image.width = uint32_t(std::max(area.Width(), 0));
    image.height = uint32_t(std::max(area.Height(), 0));
    image.rgb.assign(size_t(image.width) * image.height * 3, 0);
    const Rect r = Intersect(area, Bounds());
    const uint32_t bytes = BytesPerPixel(format_);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t* p = pixels_.data() + size_t(y) * pitch_ + size_t(r.left) * bytes;
        // Output starts at the clipped rectangle's offset inside `area`, so clipped-off rows and
        // columns keep their zeros.
        uint8_t* o = image.rgb.data() +
                     (size_t(y - area.top) * image.width + size_t(r.left - area.left)) * 3;
        for (int32_t x = r.left; x < r.right; ++x, p += bytes, o += 3) {
            const Rgb c = Shown(p);
            o[0] = c.r;
            o[1] = c.g;
            o[2] = c.b;
        }
    }
    return image;
}

void ScreenSurface::KeepIndexes(bool keep) {
    // Pending indexes become pixels before the mode changes, so none outlive the switch.
    Settle();
    keepIndexes_ = keep;
}

uint8_t* ScreenSurface::IndexesFor(const Rect& area, const ColourMap& map) {
    // 8-bit pixels cost no more than their indexes.
    if (!keepIndexes_ || locked_ || BytesPerPixel(format_) == 1) return nullptr;
    if (area.Empty() || !(Intersect(area, Bounds()) == area)) return nullptr;
    // Small presents (text, the pointer) would pile up: past a few, they become pixels.
    constexpr size_t kMostKept = 64;
    // All kept areas share one map, so a different map settles what is kept before this area
    // joins; so does reaching 64 areas.
    if (!kept_.empty() && (kept_.size() >= kMostKept || map.pixel != keptMap_)) SettleKept();
    if (kept_.empty()) keptMap_ = map.pixel;
    // Areas wholly inside the new one are dropped, as its indexes overwrite theirs.
    std::erase_if(kept_, [&](const Rect& r) { return Intersect(r, area) == r; });
    kept_.push_back(area);
    // Allocated only the first time for a size; later calls keep its contents.
    indexes_.resize(size_t(width_) * height_);
    return indexes_.data() + size_t(area.top) * width_ + size_t(area.left);
}

uint8_t* ScreenSurface::Lock() {
    locked_ = true;
    // data() settles first, so the caller gets finished pixels.
    return data();
}

void ScreenSurface::SettleKept() const {
    int64_t pixels = 0;
    for (const Rect& r : kept_) pixels += int64_t(r.Width()) * r.Height();
    const uint32_t bytes = BytesPerPixel(format_);
    const RowMapper mapper(keptMap_.data(), bytes, pixels >= 8192);
    // Each row of each kept area is mapped from indexes_ into pixels_; areas that partly overlap
    // map the same indexes twice, with the same result.
    for (const Rect& r : kept_)
        for (int32_t y = r.top; y < r.bottom; ++y)
            mapper.Map(pixels_.data() + size_t(y) * pitch_ + size_t(r.left) * bytes,
                       indexes_.data() + size_t(y) * width_ + size_t(r.left), uint32_t(r.Width()));
    kept_.clear();
}

void ScreenSurface::MarkDirty(const Rect& area) {
    // Clipped to the screen and merged into one bounding rectangle, so two far corners mark
    // everything between them.
    dirty_ = Union(dirty_, Intersect(area, Bounds()));
}

Rect ScreenSurface::TakeDirty() {
    const Rect r = dirty_;
    // The next TakeDirty returns nothing until something is marked again.
    dirty_ = {};
    return r;
}

} // namespace korva::platform
