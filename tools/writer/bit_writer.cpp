/*
 * Packs fields least significant bit first into a 64-bit accumulator and moves each completed byte
 * out; put64 splits wide fields into two puts, and appendTo flushes the partial byte and then
 * zero-pads to paddedSize.
 */
#include "tools/writer/bit_writer.h"

namespace korva::writer {

void BitWriter::put(uint32_t value, unsigned bits) {
    if (bits == 0) return;
    // Shifting a 32-bit one by 32 is undefined, so a full-width field skips the mask.
    uint64_t field = bits >= 32 ? value : value & ((uint32_t{1} << bits) - 1);
    acc_ |= field << pending_;
    pending_ += bits;
    while (pending_ >= 8) {
        bytes_.push_back(static_cast<uint8_t>(acc_));
        acc_ >>= 8;
        pending_ -= 8;
    }
}

void BitWriter::put64(uint64_t value, unsigned bits) {
    if (bits > 32) {
        put(static_cast<uint32_t>(value), 32);
        put(static_cast<uint32_t>(value >> 32), bits - 32);
    } else {
        put(static_cast<uint32_t>(value), bits);
    }
}

void BitWriter::appendTo(std::vector<uint8_t>& out) const {
    size_t start = out.size();
    out.insert(out.end(), bytes_.begin(), bytes_.end());
    if (pending_ > 0) out.push_back(static_cast<uint8_t>(acc_));
    out.resize(start + paddedSize(), 0);
}

std::vector<uint8_t> BitWriter::bytes() const {
    std::vector<uint8_t> out;
    out.reserve(paddedSize());
    appendTo(out);
    return out;
}

} // namespace korva::writer
