/*
 * Keeps the one back end of the process in an atomic pointer that only the first Install sets,
 * plus the shared track lock.
 */
#include "sound/backend.h"

#include <atomic>

#include "sound/waveout.h"

namespace korva::sound {
namespace {
std::atomic<const BackEnd*> installed{nullptr};
} // namespace

const BackEnd* DefaultBackEnd() {
    return WaveOutBackEnd();
}

const BackEnd* Active() {
    return installed.load();
}

const BackEnd* Install(const BackEnd* backEnd) {
    const BackEnd* expected = nullptr;
    // Fails once a back end is set, leaving the first in place.
    installed.compare_exchange_strong(expected, backEnd);
    return installed.load();
}

void UninstallForTests() {
    installed.store(nullptr);
}

std::recursive_mutex& TrackMutex() {
    static std::recursive_mutex m;
    return m;
}

} // namespace korva::sound
