#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>

extern "C" void* KorvaAlloc(uint32_t bytes) {
    if (bytes == 0 || bytes == 0xFFFFFFFFu) return nullptr;
    auto* raw = static_cast<uint8_t*>(std::malloc(size_t{bytes} + 16));
    if (!raw) return nullptr;
    // Move up by 1 to 16 bytes to the next multiple of 16; the distance sits just before
    // the block so that KorvaFree finds the real start.
    const auto address = reinterpret_cast<uintptr_t>(raw);
    const uint8_t shift = static_cast<uint8_t>(16 - (address & 15));
    uint8_t* block = raw + shift;
    block[-1] = shift;
    return block;
}

extern "C" void KorvaFree(void* block) {
    if (!block) return;
    auto* p = static_cast<uint8_t*>(block);
    std::free(p - p[-1]);
}
