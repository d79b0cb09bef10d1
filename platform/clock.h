// Millisecond clock: real (monotonic, wrapping at 32 bits) or virtual for tests.
#pragma once

#include <cstdint>
#include <functional>

namespace korva::platform {

// Milliseconds, wrapping like a 32-bit multimedia timer.
uint32_t Milliseconds();
void Sleep(uint32_t ms);

// A virtual clock only moves when someone sleeps or a test advances it; it starts at `start`.
void UseVirtualClock(uint32_t start);
void UseRealClock();
bool ClockIsVirtual();
void AdvanceClock(uint32_t ms);

// Listeners run each time the virtual clock moves forward (Sleep or AdvanceClock), on the
// thread that moved it, with the milliseconds it moved: the headless sound output mixes that
// much sound there, so a test that advances the clock has heard it when the call returns.
// Once RemoveVirtualClockListener returns, that listener is not running and never runs again.
// A listener must not move the clock or add or remove listeners.
int AddVirtualClockListener(std::function<void(uint32_t ms)> listener);
void RemoveVirtualClockListener(int id);

} // namespace korva::platform
