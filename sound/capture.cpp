/*
 * Hands every open track's ring to a single sink whenever the library services tracks or asks a
 * played position, so that position is exactly what the sink received; pause and resume do
 * nothing.
 */
#include "sound/capture.h"

#include <atomic>
#include <vector>

namespace korva::sound {
namespace {

CaptureSink sink;
std::vector<KorvaTrack*> tracks;

// Hands everything queued to the sink; the ring is then empty again.
void Drain(KorvaTrack* t) {
    std::atomic_ref<uint32_t> queued(t->Queued);
    uint32_t n = queued.load();
    while (n > 0) {
        // Stops at the ring end so each sink call gets contiguous bytes.
        const uint32_t piece = std::min<uint32_t>(n, uint32_t(t->RingEnd - t->ReadPtr));
        // With no sink the bytes are still consumed and counted.
        if (sink) sink(*t, t->ReadPtr, piece);
        t->ReadPtr += piece;
        if (t->ReadPtr == t->RingEnd) t->ReadPtr = t->RingStart;
        t->BytesPlayed += piece;
        queued.fetch_sub(piece);
        n -= piece;
    }
}

bool Open(KorvaTrack* t, uint32_t) {
    tracks.push_back(t);
    return true;
}

void Service() {
    for (KorvaTrack* t : tracks) Drain(t);
}

uint32_t Played(KorvaTrack* t) {
    Drain(t);
    return t->BytesPlayed;
}

void Reset(KorvaTrack* t) {
    t->BytesPlayed = 0;
}

void Close(KorvaTrack* t) {
    std::erase(tracks, t);
}

void Pause(KorvaTrack*) {}

bool Resume(KorvaTrack*) {
    return true;
}

constexpr BackEnd kCapture{"capture", Open, Service, Played, Reset, Close, Pause, Resume};

} // namespace

const BackEnd* CaptureBackEnd() {
    return &kCapture;
}

bool UseCapture(CaptureSink s) {
    // The sink changes only after the install succeeded.
    if (Install(&kCapture) != &kCapture) return false;
    sink = std::move(s);
    return true;
}

} // namespace korva::sound
