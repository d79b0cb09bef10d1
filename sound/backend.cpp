#include "sound/backend.h"

#include <atomic>

namespace korva::sound {
namespace {
std::atomic<const BackEnd*> installed{nullptr};
} // namespace

// No playing back end is built in yet: without one chosen, tracks stay closed.
const BackEnd* DefaultBackEnd() {
    return nullptr;
}

const BackEnd* Active() {
    return installed.load();
}

const BackEnd* Install(const BackEnd* backEnd) {
    const BackEnd* expected = nullptr;
    installed.compare_exchange_strong(expected, backEnd);
    return installed.load();
}

void UninstallForTests() {
    installed.store(nullptr);
}

} // namespace korva::sound
