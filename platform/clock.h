// Millisecond clock: real (monotonic, wrapping at 32 bits) or virtual for tests.
#pragma once

#include <cstdint>

namespace korva::platform {

// Milliseconds, wrapping like a 32-bit multimedia timer.
uint32_t Milliseconds();
void Sleep(uint32_t ms);

// A virtual clock only moves when someone sleeps or a test advances it; it starts at `start`.
void UseVirtualClock(uint32_t start);
void UseRealClock();
bool ClockIsVirtual();
void AdvanceClock(uint32_t ms);

} // namespace korva::platform
