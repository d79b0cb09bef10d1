/*
 * Reduces true-colour pictures to palettes on the decoder's 6-bit scale, keying each colour by 18
 * bits, 6 per component. ColourHistogram counts keys; BuildPalette returns the histogram's own
 * colours when they fit, else median-cut box means refined by k-means; PaletteMapper finds and
 * caches the nearest entry per key, for plain or dithered mapping. Distances use components scaled
 * back to 8 bits.
 */
#include "tools/writer/colour_quantiser.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace korva::writer {

namespace {

// One slot per 6-bit colour: 64 cubed is 262144.
constexpr uint32_t kKeys = 1u << 18;
constexpr int kRefineRounds = 3;

constexpr uint32_t Key(uint8_t r6, uint8_t g6, uint8_t b6) {
    return uint32_t{r6} << 12 | uint32_t{g6} << 6 | b6;
}
// c of 0, 1 or 2 picks red, green or blue from bits 12, 6 or 0 and scales it; a 6-bit 63 gives 255
// and 32 gives 130.
constexpr int Component(uint32_t key, int c) {
    return Scale6(static_cast<uint8_t>((key >> (12 - 6 * c)) & 63));
}

struct Entry {
    uint32_t key;
    uint64_t count;
};

// A box of the median cut: a slice of the colour list and its weighted spread.
struct Box {
    size_t lo, hi;
    double error = 0; // weighted squared distance to the box's mean
    int axis = 0;     // component with the largest spread
};

// sq - sum * sum / n equals the weighted sum of squared deviations, so error grows with both
// spread and weight; the strict test keeps the earlier component on a tie.
Box Measure(const std::vector<Entry>& e, size_t lo, size_t hi) {
    Box b{lo, hi};
    double n = 0, sum[3] = {}, sq[3] = {};
    for (size_t i = lo; i < hi; ++i)
        for (int c = 0; c < 3; ++c) {
            double v = Component(e[i].key, c), w = double(e[i].count);
            sum[c] += w * v;
            sq[c] += w * v * v;
            if (c == 0) n += w;
        }
    double best = -1;
    for (int c = 0; c < 3; ++c) {
        double var = sq[c] - sum[c] * sum[c] / n;
        b.error += var;
        if (var > best) best = var, b.axis = c;
    }
    return b;
}

std::array<double, 3> Mean(const std::vector<Entry>& e, size_t lo, size_t hi) {
    std::array<double, 3> sum{};
    double n = 0;
    for (size_t i = lo; i < hi; ++i) {
        for (int c = 0; c < 3; ++c) sum[c] += double(e[i].count) * Component(e[i].key, c);
        n += double(e[i].count);
    }
    for (double& s : sum) s /= n;
    return sum;
}

// Adding 0.5 rounds to the nearest 8-bit value before snapping to the 6-bit scale.
uint8_t Round6(double v) {
    return korva::writer::Nearest6(static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)));
}

// Nearest6 for every 8-bit value.
const std::array<uint8_t, 256>& Table6() {
    static const auto table = [] {
        std::array<uint8_t, 256> t{};
        for (int c = 0; c < 256; ++c) t[c] = korva::writer::Nearest6(static_cast<uint8_t>(c));
        return t;
    }();
    return table;
}

} // namespace

uint8_t Nearest6(uint8_t c8) {
    // The strict test keeps the lower component on a tie: 8-bit 2 lies 2 from both 0 and 4 and
    // gives 0.
    uint8_t best = 0;
    for (uint8_t c = 0; c < 64; ++c)
        if (std::abs(Scale6(c) - c8) < std::abs(Scale6(best) - c8)) best = c;
    return best;
}

ColourHistogram::ColourHistogram() : counts_(kKeys, 0) {}

void ColourHistogram::add(std::span<const uint8_t> rgb) {
    const auto& k6 = Table6();
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        ++counts_[Key(k6[rgb[i]], k6[rgb[i + 1]], k6[rgb[i + 2]])];
}

void ColourHistogram::add(const ColourHistogram& other) {
    for (uint32_t k = 0; k < kKeys; ++k) counts_[k] += other.counts_[k];
}

std::vector<std::pair<uint32_t, uint64_t>> ColourHistogram::colours() const {
    std::vector<std::pair<uint32_t, uint64_t>> out;
    for (uint32_t k = 0; k < kKeys; ++k)
        if (counts_[k]) out.emplace_back(k, counts_[k]);
    return out;
}

QuantisedPalette BuildPalette(const ColourHistogram& h, bool refine, unsigned most) {
    most = std::clamp(most, 1u, 256u);
    std::vector<Entry> e;
    for (auto [key, count] : h.colours()) e.push_back({key, count});
    QuantisedPalette q;
    auto set = [&](unsigned i, uint8_t r, uint8_t g, uint8_t b) {
        q.palette[3 * i] = r;
        q.palette[3 * i + 1] = g;
        q.palette[3 * i + 2] = b;
    };
    // Few enough colours go in key order with their 6-bit components as they are.
    if (e.size() <= most) {
        for (const Entry& x : e) set(q.used++, (x.key >> 12) & 63, (x.key >> 6) & 63, x.key & 63);
        return q;
    }

    // Median cut: split the box with the largest spread at the weighted median of its
    // widest component until there are `most` boxes.
    std::vector<Box> boxes{Measure(e, 0, e.size())};
    while (boxes.size() < most) {
        // Single-colour boxes rank as -1, so any box that can still be split wins; the break below
        // ends the loop when none can.
        auto it = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return (a.hi - a.lo > 1 ? a.error : -1) < (b.hi - b.lo > 1 ? b.error : -1);
        });
        if (it->hi - it->lo < 2) break;
        Box b = *it;
        // Breaking ties on the key gives a total order, so the cut does not depend on how
        // std::sort arranges equal components.
        std::sort(e.begin() + ptrdiff_t(b.lo), e.begin() + ptrdiff_t(b.hi),
                  [axis = b.axis](const Entry& x, const Entry& y) {
                      return Component(x.key, axis) != Component(y.key, axis)
                                 ? Component(x.key, axis) < Component(y.key, axis)
                                 : x.key < y.key;
                  });
        uint64_t total = 0, half = 0;
        for (size_t i = b.lo; i < b.hi; ++i) total += e[i].count;
        // cut is the first index where the running weight reaches half, but never the last, so
        // both halves keep a colour; counts 1, 1, 10 split as {1, 1} and {10}.
        size_t cut = b.lo + 1;
        for (size_t i = b.lo; i + 1 < b.hi; ++i) {
            half += e[i].count;
            cut = i + 1;
            if (2 * half >= total) break;
        }
        *it = Measure(e, b.lo, cut);
        boxes.push_back(Measure(e, cut, b.hi));
    }
    std::vector<std::array<double, 3>> centre;
    for (const Box& b : boxes) centre.push_back(Mean(e, b.lo, b.hi));

    // A few k-means rounds move the centres to where the colours really are.
    std::vector<uint16_t> owner(e.size());
    // Each round gives every colour to its nearest centre, unweighted and the lower index on a
    // tie, then moves each centre to the count-weighted mean of its colours; a centre left with
    // none stays put.
    for (int round = 0; refine && round < kRefineRounds; ++round) {
        for (size_t i = 0; i < e.size(); ++i) {
            double best = std::numeric_limits<double>::max();
            for (size_t c = 0; c < centre.size(); ++c) {
                double d = 0;
                for (int k = 0; k < 3; ++k) {
                    double x = Component(e[i].key, k) - centre[c][k];
                    d += x * x;
                }
                if (d < best) best = d, owner[i] = static_cast<uint16_t>(c);
            }
        }
        std::vector<std::array<double, 4>> sum(centre.size(), {0, 0, 0, 0});
        for (size_t i = 0; i < e.size(); ++i) {
            for (int k = 0; k < 3; ++k)
                sum[owner[i]][k] += double(e[i].count) * Component(e[i].key, k);
            sum[owner[i]][3] += double(e[i].count);
        }
        for (size_t c = 0; c < centre.size(); ++c)
            if (sum[c][3] > 0)
                for (int k = 0; k < 3; ++k) centre[c][k] = sum[c][k] / sum[c][3];
    }
    // Centres are rounded back onto the 6-bit scale; used ends equal to the number of boxes.
    for (const auto& c : centre) set(q.used++, Round6(c[0]), Round6(c[1]), Round6(c[2]));
    return q;
}

PaletteMapper::PaletteMapper(const Palette6& palette, unsigned used)
    : PaletteMapper(palette, 0, used) {}

// first_ is at most 255 and used_ at least first_ + 1, so one entry at least is searched; colours_
// holds all 256 entries whatever the range.
PaletteMapper::PaletteMapper(const Palette6& palette, unsigned first, unsigned end)
    : first_(std::min(first, 255u)), used_(std::clamp(end, first_ + 1, 256u)), cache_(kKeys, -1),
      distance_(kKeys, 0) {
    for (unsigned i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) colours_[i][c] = Scale6(palette[3 * i + c]);
}

uint8_t PaletteMapper::index(uint8_t r, uint8_t g, uint8_t b) {
    const auto& k6 = Table6();
    const uint32_t key = Key(k6[r], k6[g], k6[b]);
    // Pixels sharing a 6-bit key share the answer, worked out once against entries first_ to used_
    // - 1; the strict test keeps the lowest index on a tie.
    if (cache_[key] < 0) {
        const int rgb[3] = {Component(key, 0), Component(key, 1), Component(key, 2)};
        uint32_t best = std::numeric_limits<uint32_t>::max();
        for (unsigned i = first_; i < used_; ++i) {
            uint32_t d = 0;
            for (int c = 0; c < 3; ++c) {
                int x = rgb[c] - colours_[i][c];
                d += uint32_t(x * x);
            }
            if (d < best) best = d, cache_[key] = static_cast<int16_t>(i);
        }
        // map reads this back to sum the error.
        distance_[key] = best;
    }
    return static_cast<uint8_t>(cache_[key]);
}

std::vector<uint8_t> PaletteMapper::map(std::span<const uint8_t> rgb, double* error) {
    std::vector<uint8_t> out(rgb.size() / 3);
    double sum = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = index(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        if (error) {
            const auto& k6 = Table6();
            const uint32_t key = Key(k6[rgb[3 * i]], k6[rgb[3 * i + 1]], k6[rgb[3 * i + 2]]);
            sum += distance_[key];
        }
    }
    if (error) *error = out.empty() ? 0 : sum / double(out.size());
    return out;
}

std::vector<uint8_t> PaletteMapper::mapDithered(std::span<const uint8_t> rgb, uint32_t width) {
    const size_t pixels = rgb.size() / 3;
    std::vector<uint8_t> out(pixels);
    if (width == 0 || pixels == 0) return out;
    // Pixels past the last whole row stay at index 0.
    const size_t rows = pixels / width;
    // The error owed to this row and the next, 16 times the 8-bit units, with a pixel of
    // margin on each side.
    std::vector<std::array<int, 3>> here(width + 2), below(width + 2);
    for (size_t y = 0; y < rows; ++y) {
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (uint32_t n = 0; n < width; ++n) {
            const uint32_t x = forward ? n : width - 1 - n;
            const size_t at = y * width + x;
            int want[3];
            for (int c = 0; c < 3; ++c)
                want[c] = std::clamp(rgb[3 * at + c] + (here[x + 1][c] + 8) / 16, 0, 255);
            const uint8_t i = index(uint8_t(want[0]), uint8_t(want[1]), uint8_t(want[2]));
            out[at] = i;
            for (int c = 0; c < 3; ++c) {
                // The miss is measured from the clamped wanted value; step makes the pixel ahead
                // and the one behind follow this row's direction.
                const int error = want[c] - colours_[i][c];
                here[x + 1 + step][c] += error * 7;
                below[x + 1 - step][c] += error * 3;
                below[x + 1][c] += error * 5;
                below[x + 1 + step][c] += error * 1;
            }
        }
        // The next row's owed error becomes current, and the buffer that held this row's is
        // cleared to collect the row after.
        here.swap(below);
        std::fill(below.begin(), below.end(), std::array<int, 3>{});
    }
    return out;
}

} // namespace korva::writer
