// The output descriptor: where decoded blocks go in the caller's buffer, and which
// groups of 16 blocks the last frame changed.
#pragma once

#include <cstddef>
#include <cstdint>

struct KorvaOutput {
    uint8_t mode = 1;        // a linear buffer
    uint8_t doubled = 0;     // each coded row is shown twice
    uint8_t pixelFormat = 0; // 0: 8-bit; else the 16-bit colour format code
    uint8_t* firstPixel = nullptr;
    uint32_t blocksPerRow = 0;
    uint32_t blockRows = 0;
    ptrdiff_t rowStep = 0;      // bytes from one coded row to the next
    ptrdiff_t blockRowStep = 0; // bytes from a block row's first pixel to the next one's
    // Strip finder state.
    uint8_t endReached = 0;
    uint8_t splitPending = 0;
    uint8_t started = 0;
    uint32_t width = 0;     // pixels covered by whole blocks
    uint32_t codedRows = 0; // rows covered by whole blocks
    uint32_t scanX = 0, scanY = 0, scanPos = 0;
    uint32_t size = 0; // bytes of the whole block, for the record's accounting
    uint32_t mapBytes = 0;
    uint8_t* map = nullptr;          // one byte per group of 16 blocks, plus spare
    uint16_t* colourTable = nullptr; // 256 entries for 16-bit output, else null
};
