// The process-wide switch between the plain and the SIMD routines ("MMX" in the
// programs' words: SSE2 on x86-64).
#pragma once

#include <cstdint>

namespace korva {

// 2 when the SIMD routines are to be used, else 1. Asks the processor on first use.
int SimdLevel();

} // namespace korva
