/*
 * Milliseconds and Sleep follow either the monotonic clock or a virtual counter. After
 * UseVirtualClock, Sleep and AdvanceClock move the counter instead of waiting. Each move is
 * reported to every registered listener. Listeners are added, removed and called under one mutex.
 */
#include "platform/clock.h"

#include <poll.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/stop_signals.h"

namespace korva::platform {
namespace {
// Read with relaxed ordering on the hot paths Milliseconds and Sleep.
std::atomic<bool> virtualClock{false};
std::atomic<uint32_t> virtualNow{0};

// Calls hold the mutex so that removing a listener waits for a call in progress.
std::mutex listenersMutex;
std::vector<std::pair<int, std::function<void(uint32_t)>>> listeners;
int lastListenerId = 0;

void VirtualClockMoved(uint32_t ms) {
    // A zero move is not reported.
    if (ms == 0) return;
    std::lock_guard lock(listenersMutex);
    // The mutex is held during each call, so a listener must not add or remove listeners itself.
    for (auto& entry : listeners) entry.second(ms);
}

uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}
} // namespace

uint32_t Milliseconds() {
    if (virtualClock.load(std::memory_order_relaxed)) return virtualNow.load();
    // The count is truncated to 32 bits, so it wraps about every 49.7 days.
    return static_cast<uint32_t>(MonotonicMs());
}

void Sleep(uint32_t ms) {
    if (virtualClock.load(std::memory_order_relaxed)) {
        virtualNow.fetch_add(ms);
        VirtualClockMoved(ms);
        return;
    }
    // A stop signal ends the sleep: the descriptor stays readable, so every later one too.
    const int stop = StopDescriptor();
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // A 1500 ms sleep adds 1 s and 500000000 ns; the carry below keeps tv_nsec under one second.
    deadline.tv_sec += time_t(ms / 1000);
    deadline.tv_nsec += long(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            --left.tv_sec;
            left.tv_nsec += 1000000000L;
        }
        // The time left is recomputed each turn, so a sleep interrupted early continues only for
        // the remainder.
        if (left.tv_sec < 0 || (left.tv_sec == 0 && left.tv_nsec == 0)) return;
        if (stop < 0) {
            // A nonzero result means an interruption; the loop retries with what is left.
            if (nanosleep(&left, nullptr) == 0) return;
            continue;
        }
        pollfd watched{stop, POLLIN, 0};
        // A positive result means the stop descriptor is readable. A timeout or an error goes back
        // round and ends on the deadline check.
        if (ppoll(&watched, 1, &left, nullptr) > 0) return;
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
    // The counter moves even under the real clock, but listeners are told only while the clock is
    // virtual.
    virtualNow.fetch_add(ms);
    if (virtualClock.load()) VirtualClockMoved(ms);
}

int AddVirtualClockListener(std::function<void(uint32_t ms)> listener) {
    std::lock_guard lock(listenersMutex);
    // Ids start at 1 and only grow, so a removed id is not handed out again.
    listeners.emplace_back(++lastListenerId, std::move(listener));
    return lastListenerId;
}

void RemoveVirtualClockListener(int id) {
    std::lock_guard lock(listenersMutex);
    std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
}

} // namespace korva::platform
