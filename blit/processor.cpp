// Processor detection, done once per process, and KorvaUseMMX.
#include "blit/processor.h"

#include "blit/korva_blit.h"

namespace korva {
namespace {

// Detect sets detected before asking, so the processor is asked once per process; present holds
// the SSE2 answer, while forbidden is changed only by KorvaUseMMX.
bool detected = false;
bool present = false;
bool forbidden = false;

void Detect() {
    if (detected) return;
    detected = true;
#if defined(__SSE2__)
    __builtin_cpu_init();
    present = __builtin_cpu_supports("sse2");
#else
    present = false; // the SIMD routines are only built for processors with SSE2
#endif
}

} // namespace

int SimdLevel() {
    Detect();
    // The answer follows forbidden on every call, so a later KorvaUseMMX(0) turns the SIMD
    // routines off without asking the processor again.
    return present && !forbidden ? 2 : 1;
}

bool HasByteLookup() {
#if defined(__x86_64__)
    // The static lambda runs once, on the first call, and its result is then reused.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return has;
#else
    return false;
#endif
}

bool HasWideVectors() {
#if defined(__x86_64__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }();
    return has;
#else
    return false;
#endif
}

bool HasVectorCompress() {
#if defined(__x86_64__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl");
    }();
    return has;
#else
    return false;
#endif
}

} // namespace korva

extern "C" uint32_t KorvaUseMMX(uint32_t mode) {
    // Any mode other than 0 or 1, for example 5, leaves forbidden as it is and only reports
    // whether SIMD is in use.
    if (mode == 0) korva::forbidden = true;
    if (mode == 1) korva::forbidden = false;
    return korva::SimdLevel() == 2;
}
