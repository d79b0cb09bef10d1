// The process-wide switch between the plain and the SIMD routines ("MMX" in the
// programs' words: SSE2 on x86-64).
#pragma once

#include <cstdint>

namespace korva {

// 2 when the SIMD routines are to be used, else 1. Asks the processor on first use.
int SimdLevel();

// True when the processor has 64-byte registers with byte permutes across them (AVX-512
// VBMI); the 16-bit routines then look colours up sixty-four pixels at a time. Only
// consulted where SimdLevel() is 2.
bool HasByteLookup();

// True when the processor has 32-byte integer registers (AVX2); the keyed copy cores then
// work on 32 pixels at a time. Only consulted where SimdLevel() is 2.
bool HasWideVectors();

// True when the processor has 64-byte registers with byte compares into masks and lane
// compression (AVX-512 F, BW and VL); 8-bit smoothing then lists only the table entries it
// needs. Only consulted where SimdLevel() is 2.
bool HasVectorCompress();

} // namespace korva
