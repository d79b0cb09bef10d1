// COMPUTEABS, COMPUTESQRT and the random numbers.
#include <cstdint>
#include <limits>
#include <string>

#include "handlers.h"
#include "interpreter.h"

namespace korva::script {

namespace {

uint32_t g_seed = 0;
bool g_seeded = false;

// Newton's iteration from 65535 downwards; the last halving rounded by the bit it dropped.
uint32_t SquareRoot(uint32_t n) {
    if (n < 2) return n;
    uint64_t estimate = 65535;
    for (;;) {
        const uint64_t sum = estimate + n / estimate;
        const uint64_t next = sum / 2;
        if (next >= estimate) return static_cast<uint32_t>(next + (sum & 1));
        estimate = next;
    }
}

} // namespace

void RandomSeed(uint32_t seed) {
    g_seed = seed;
    g_seeded = true;
}

uint32_t RandomNext() {
    // Scripts that never call RANDOMIZE still get a different series on every run.
    if (!g_seeded) RandomSeed(SystemTimer());
    g_seed = g_seed * 214013u + 2531011u;
    return (g_seed >> 16) & 0x7FFF;
}

void Cmd_COMPUTEABS() {
    const std::string var = NeedVariable();
    const int32_t n = NeedNumber();
    // The most negative number has no positive counterpart and stays as it is.
    VarSetInt(var, n < 0 && n != std::numeric_limits<int32_t>::min() ? -n : n);
}

void Cmd_COMPUTESQRT() {
    const std::string var = NeedVariable();
    const auto n = static_cast<uint32_t>(NeedNumber());
    VarSetInt(var, static_cast<int32_t>(SquareRoot(n)));
}

void Cmd_RANDOM() {
    const std::string var = NeedVariable();
    const auto n = static_cast<uint32_t>(NeedNumber());
    // In 64 bits: the product overflowed 32 bits for n above 131071, so large ranges never
    // got their upper values. Below that the result is what it always was.
    uint64_t r = uint64_t(RandomNext()) * uint32_t(n + 1) / 32767;
    if (r > n) r = n;
    VarSetInt(var, static_cast<int32_t>(r));
}

void Cmd_RANDOMIZE() {
    RandomSeed(static_cast<uint32_t>(NeedNumber()));
}

} // namespace korva::script
