// Expected bit streams written as text, first bit first ("1 0 10000010 ..."), so that a
// test states the bits in the order the reader takes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva::writer::testing {

inline std::vector<uint8_t> PackBits(std::string_view text) {
    std::vector<uint8_t> out;
    size_t n = 0;
    for (char c : text) {
        if (c != '0' && c != '1') continue;
        if (n % 8 == 0) out.push_back(0);
        if (c == '1') out.back() |= static_cast<uint8_t>(1u << (n % 8));
        ++n;
    }
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

// An 8-bit field as text, least significant bit first.
inline std::string Field(uint32_t v, unsigned bits = 8) {
    std::string s;
    for (unsigned i = 0; i < bits; ++i) s += (v >> i) & 1 ? '1' : '0';
    return s + ' ';
}

} // namespace korva::writer::testing
