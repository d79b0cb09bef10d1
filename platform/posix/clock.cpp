#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace korva::platform {
namespace {
std::atomic<bool> virtualClock{false};
std::atomic<uint32_t> virtualNow{0};

uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}
} // namespace

uint32_t Milliseconds() {
    if (virtualClock.load(std::memory_order_relaxed)) return virtualNow.load();
    return static_cast<uint32_t>(MonotonicMs());
}

void Sleep(uint32_t ms) {
    if (virtualClock.load(std::memory_order_relaxed)) {
        virtualNow.fetch_add(ms);
        return;
    }
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void UseVirtualClock(uint32_t start) {
    virtualNow.store(start);
    virtualClock.store(true);
}

void UseRealClock() {
    virtualClock.store(false);
}

bool ClockIsVirtual() {
    return virtualClock.load();
}

void AdvanceClock(uint32_t ms) {
    virtualNow.fetch_add(ms);
}

} // namespace korva::platform
