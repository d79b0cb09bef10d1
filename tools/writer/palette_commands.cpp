/*
 * Finds the shortest command sequence that turns one 256-entry, 6-bit palette into another. A
 * table of match lengths between new and old entries feeds a dynamic program that runs from the
 * last entry to the first. At each entry it chooses between a new colour (3 bytes), a keep of
 * unchanged entries (1 byte) and a copy from another index (2 bytes). The chosen steps are then
 * replayed forwards and emitted, and PaletteChunk wraps the bytes with a length byte and padding.
 */
#include "tools/writer/palette_commands.h"

#include <algorithm>
#include <stdexcept>

namespace korva::writer {

namespace {

constexpr int kEntries = 256;
constexpr int kMaxKeep = 128; // 1xxxxxxx: (b & 0x7F) + 1 entries
constexpr int kMaxCopy = 64;  // 01xxxxxx: (b & 0x3F) + 1 entries

bool SameColour(const Palette6& a, int i, const Palette6& b, int j) {
    return a[3 * i] == b[3 * j] && a[3 * i + 1] == b[3 * j + 1] && a[3 * i + 2] == b[3 * j + 2];
}

enum class Command : uint8_t { Keep, Copy, New };

} // namespace

std::vector<uint8_t> PaletteCommands(const Palette6& previous, const Palette6& next) {
    // Components of at most 63 keep a new colour's first byte below 0x40, apart from keep
    // (1xxxxxxx) and copy (01xxxxxx) bytes.
    for (uint8_t c : next)
        if (c > 63) throw std::invalid_argument("palette component above 63");

    // match[i][s]: how many entries from i on equal the previous entries from s on.
    std::vector<uint16_t> match((kEntries + 1) * (kEntries + 1), 0);
    // Row and column 256 stay 0, which ends every run at the palette's end.
    auto at = [&](int i, int s) -> uint16_t& { return match[i * (kEntries + 1) + s]; };
    for (int i = kEntries - 1; i >= 0; --i)
        for (int s = kEntries - 1; s >= 0; --s)
            if (SameColour(next, i, previous, s)) at(i, s) = at(i + 1, s + 1) + 1;

    // Shortest encoding of entries i..255, built from the end.
    struct Step {
        int bytes = 0;
        Command command = Command::New;
        int count = 1;
        int source = 0;
    };
    std::array<Step, kEntries + 1> best{};
    for (int i = kEntries - 1; i >= 0; --i) {
        // A new colour is always possible, so best[0] is at most 768 bytes. If every entry is
        // unchanged, two keeps of 128 give 2 bytes in all.
        Step s{3 + best[i + 1].bytes, Command::New, 1, 0};
        // A keep needs the same index in both palettes, so its run is the diagonal match, capped
        // by the 7-bit count.
        int keep = std::min<int>(at(i, i), kMaxKeep);
        // Longer runs first, so that ties end with the shorter run.
        for (int k = keep; k >= 1; --k)
            if (1 + best[i + k].bytes < s.bytes) s = {1 + best[i + k].bytes, Command::Keep, k, 0};
        // Only the source with the longest match is tried, the lowest index on ties; the loop
        // below covers shorter copies from that source.
        int source = 0, copy = 0;
        for (int src = 0; src < kEntries; ++src)
            if (std::min<int>(at(i, src), kMaxCopy) > copy) {
                copy = std::min<int>(at(i, src), kMaxCopy);
                source = src;
            }
        for (int k = copy; k >= 1; --k)
            if (2 + best[i + k].bytes < s.bytes)
                s = {2 + best[i + k].bytes, Command::Copy, k, source};
        best[i] = s;
    }

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(best[0].bytes));
    // Replaying from entry 0 and skipping each step's count emits only the steps on the cheapest
    // path.
    for (int i = 0; i < kEntries; i += best[i].count) {
        const Step& s = best[i];
        switch (s.command) {
        case Command::Keep:
            out.push_back(static_cast<uint8_t>(0x80 | (s.count - 1)));
            break;
        case Command::Copy:
            out.push_back(static_cast<uint8_t>(0x40 | (s.count - 1)));
            out.push_back(static_cast<uint8_t>(s.source));
            break;
        case Command::New:
            out.insert(out.end(), {next[3 * i], next[3 * i + 1], next[3 * i + 2]});
            break;
        }
    }
    return out;
}

std::vector<uint8_t> PaletteChunk(std::span<const uint8_t> commands) {
    // Rounds the commands plus the length byte up to 4-byte units. For example, 2 command bytes
    // give (2 + 1 + 3) / 4 = 1 unit: a 4-byte chunk with one zero pad byte.
    size_t units = (commands.size() + 1 + 3) / 4;
    if (units > 255) throw std::length_error("palette chunk longer than 1020 bytes");
    std::vector<uint8_t> chunk(units * 4, 0);
    chunk[0] = static_cast<uint8_t>(units);
    std::copy(commands.begin(), commands.end(), chunk.begin() + 1);
    return chunk;
}

} // namespace korva::writer
