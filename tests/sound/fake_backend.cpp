/*
 * A sound back end for tests that plays nothing. Open counts each call and, unless refused, adds
 * the track to a list. Service drains every listed ring into the shared device's taken bytes.
 * Played answers whatever the test stored, and Close drops the track. Reset, Pause and Resume only
 * count; Resume fails when told to. UseFakeBackEnd clears the device and installs kFake afresh.
 */
#include "tests/sound/fake_backend.h"

#include <atomic>

namespace korva::test {
namespace {

FakeDevice device;

// Reads each queued byte, wrapping ReadPtr from RingEnd to RingStart, and lowers Queued one byte
// at a time through an atomic view.
void Take(KorvaTrack* t) {
    std::atomic_ref<uint32_t> queued(t->Queued);
    auto& out = device.taken[t];
    while (queued.load() > 0) {
        out.push_back(*t->ReadPtr++);
        if (t->ReadPtr == t->RingEnd) t->ReadPtr = t->RingStart;
        queued.fetch_sub(1);
    }
}

std::vector<KorvaTrack*> open;

bool Open(KorvaTrack* t, uint32_t) {
    ++device.opens;
    if (device.refuseOpen) return false;
    open.push_back(t);
    return true;
}
void Service() {
    if (device.takeOnService)
        for (auto* t : open) Take(t);
}
uint32_t Played(KorvaTrack* t) {
    return device.played[t];
}
void Reset(KorvaTrack*) {
    ++device.resets;
}
void Close(KorvaTrack* t) {
    ++device.closes;
    std::erase(open, t);
}
void Pause(KorvaTrack*) {
    ++device.pauses;
}
bool Resume(KorvaTrack*) {
    ++device.resumes;
    return !device.refuseResume;
}

constexpr sound::BackEnd kFake{"fake", Open, Service, Played, Reset, Close, Pause, Resume};

} // namespace

FakeDevice& Fake() {
    return device;
}

void UseFakeBackEnd() {
    device = FakeDevice{};
    sound::UninstallForTests();
    sound::Install(&kFake);
}

} // namespace korva::test
