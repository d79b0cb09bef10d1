// The looping-buffer back end: one half-second looping buffer per track, refilled every
// 75 ms by a service thread as well as whenever the library is entered.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "decoder/record.h"
#include "platform/clock.h"
#include "platform/sound_output.h"
#include "sound/backend.h"
#include "sound/directsound.h"

namespace korva::sound {
namespace {

constexpr uint32_t kStickyFocus = 0x8000, kGlobalFocus = 0x10000;
constexpr uint32_t kVolumeControl = 0x80, kPanControl = 0x40;
// Timer period, and the least gap between two service runs.
constexpr uint32_t kPeriodMs = 75, kThrottleMs = 10;

KorvaTrack* tracks = nullptr; // linked through Next
bool outputReady = false;     // the output the buffers play on is running
void* window = nullptr;
// Open loop channels; at zero the output counts as released.
int buffers = 0;
uint32_t nextRun = 0;
bool anyRun = false;
// Read only when the timer would start, so it affects later starts, not a running thread.
bool timerEnabled = true;

std::recursive_mutex& Lock() {
    return TrackMutex();
}

// The 75 ms service thread.
struct Timer {
    std::thread thread;
    std::mutex m;
    std::condition_variable wake;
    bool stop = false;
} timer;

void Service();

void StartTimer() {
    // One thread at most; with it turned off, tracks are serviced only by direct Service calls.
    if (!timerEnabled || timer.thread.joinable()) return;
    timer.stop = false;
    timer.thread = std::thread([] {
        std::unique_lock<std::mutex> lock(timer.m);
        // A timeout makes the predicate wait return false and runs the service; stop ends it at
        // once.
        while (!timer.wake.wait_for(lock, std::chrono::milliseconds(kPeriodMs),
                                    [] { return timer.stop; })) {
            // The timer mutex is dropped during the run so StopTimer can set stop meanwhile.
            lock.unlock();
            Service();
            lock.lock();
        }
    });
}

void StopTimer() {
    if (!timer.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(timer.m);
        timer.stop = true;
    }
    timer.wake.notify_all();
    timer.thread.join();
}

platform::PcmFormat FormatOf(const KorvaTrack* t) {
    return {t->SampleRate, uint8_t(t->IsStereo ? 2 : 1), uint8_t(t->Is16Bit ? 16 : 8)};
}

bool EnsureOutput() {
    if (outputReady) return true;
    if (platform::SoundOutputStart() == platform::SoundOutputKind::None) {
        DebugWithNumber("Unable to create DirectSound object - error #: ", 1);
        return false;
    }
    outputReady = true;
    KorvaSoundSetWindow(window);
    return true;
}

void ReleaseOutputIfUnused() {
    // The next EnsureOutput then starts the platform output again.
    if (buffers == 0) outputReady = false;
}

bool CreateBuffer(KorvaTrack* t) {
    t->SoundBuffer = platform::LoopOpen(FormatOf(t), t->OutputBufferSize);
    if (!t->SoundBuffer) {
        DebugWithNumber("Unable to create sound buffer - Error #: ", 1);
        return false;
    }
    ++buffers;
    // A new channel starts stopped with no closing silence, so the next service treats it as empty
    // and writes from offset 0.
    t->LastRawPosition = t->LastReported = 0;
    t->Stopped = 1;
    t->DataEnd = -1;
    return true;
}

void ReleaseBuffer(KorvaTrack* t) {
    if (!t->SoundBuffer) return;
    platform::LoopStop(t->SoundBuffer);
    platform::LoopClose(t->SoundBuffer);
    t->SoundBuffer = 0;
    --buffers;
}

// Copies n ring bytes into the buffer at its write offset.
void CopyFromRing(KorvaTrack* t, uint32_t n) {
    std::atomic_ref<uint32_t> queued(t->Queued);
    uint32_t offset = t->WriteOffset;
    for (uint32_t left = n; left > 0;) {
        const uint32_t piece = std::min<uint32_t>(left, uint32_t(t->RingEnd - t->ReadPtr));
        platform::LoopWrite(t->SoundBuffer, offset, t->ReadPtr, piece);
        offset = (offset + piece) % t->OutputBufferSize;
        t->ReadPtr += piece;
        if (t->ReadPtr == t->RingEnd) t->ReadPtr = t->RingStart;
        left -= piece;
    }
    // Queued falls once, after all n bytes have left the ring.
    queued.fetch_sub(n);
}

void ServiceTrack(KorvaTrack* t) {
    const uint32_t size = t->OutputBufferSize;
    uint32_t writeAt = t->WriteOffset;
    bool dry = false;
    // A stopped channel counts as empty: all of it free, writing restarts at the top.
    if (t->Stopped) {
        writeAt = 0;
        t->Free = size;
        t->DataEnd = -1;
    } else {
        const uint32_t cursor = platform::LoopPlayCursor(t->SoundBuffer);
        if (t->DataEnd != -1) {
            const uint32_t dataEnd = uint32_t(t->DataEnd);
            // Dry once the cursor has entered the silence that closes the data.
            dry = dataEnd <= t->SilenceEnd ? cursor >= dataEnd && cursor < t->SilenceEnd
                                           : cursor >= dataEnd; // the silence wraps
        }
        if (!dry) {
            // Free grows by the cursor's move since the last run: size 90112, last 80000, cursor
            // 10000 add 20112.
            t->Free += (cursor + size - t->LastPlayCursor) % size;
            t->LastPlayCursor = cursor;
            dry = t->Free >= size;
        }
    }
    if (dry) {
        // Underrun: stop, rewind, and start again from the top when data comes.
        t->RanDry = 1;
        platform::LoopStop(t->SoundBuffer);
        platform::LoopSetPosition(t->SoundBuffer, 0);
        t->Stopped = 1;
        t->DataEnd = -1;
        writeAt = 0;
        t->Free = size;
    }
    t->WriteOffset = writeAt;
    // Nothing is written while at most a quarter is free, or once silence closes the data, until
    // the underrun path rewinds the channel.
    if (t->Free <= size / 4 || t->DataEnd != -1) return;

    std::atomic_ref<uint32_t> queued(t->Queued);
    const uint32_t q = queued.load();
    if (q > 3) {
        // A multiple of 4 is whole frames in every format: Free 20112 and q 1003 give 1000.
        const uint32_t n = std::min(t->Free, q) & ~3u;
        CopyFromRing(t, n);
        t->WriteOffset = (writeAt + n) % size;
        t->BytesSent += n;
        t->Free -= n;
        if (t->Stopped) {
            t->Stopped = 0;
            platform::LoopPlay(t->SoundBuffer);
            // The first data after a stop went to offset 0, so the cursor baseline is 0.
            t->LastPlayCursor = 0;
        }
        return;
    }
    // Silence is added only while playing and with more than four fifths of the buffer free.
    if (t->Stopped || t->Free <= size * 4 / 5) return;
    // The ring is empty and most of the buffer has played: close the data with a quarter
    // buffer of silence, so that playback runs into silence rather than old sound.
    CopyFromRing(t, q);
    // The 0 to 3 ring bytes left are flushed; DataEnd is the offset where sound stops.
    t->DataEnd = int32_t((writeAt + q) % size);
    t->BytesSent += q;
    t->Free -= q;
    const uint32_t silence = size / 4;
    const uint8_t fill = SilenceByte(t);
    // A quarter of 90112 is 22528 bytes: five full blocks and one of 2048.
    uint8_t block[4096];
    std::memset(block, fill, sizeof block);
    for (uint32_t done = 0; done < silence;) {
        const uint32_t piece = std::min<uint32_t>(silence - done, sizeof block);
        platform::LoopWrite(t->SoundBuffer, (uint32_t(t->DataEnd) + done) % size, block, piece);
        done += piece;
    }
    // Later writes would start after the silence; RanDry is raised while it still plays.
    t->SilenceEnd = t->WriteOffset = (uint32_t(t->DataEnd) + silence) % size;
    t->RanDry = 1;
}

void Service() {
    // Timer thread and callers both run this; whoever finds the lock held by another thread skips
    // this run.
    std::unique_lock<std::recursive_mutex> guard(Lock(), std::try_to_lock);
    if (!guard.owns_lock()) return;
    const uint32_t now = platform::Milliseconds();
    // At most one run per 10 ms; the signed difference stays right across the millisecond
    // counter's wrap.
    if (anyRun && int32_t(now - nextRun) < 0) return;
    anyRun = true;
    nextRun = now + kThrottleMs;
    for (KorvaTrack* t = tracks; t; t = t->Next)
        if (t->SoundBuffer) ServiceTrack(t);
}

bool OpenTrack(KorvaTrack* t, uint32_t recordFlags) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // Half a second rounded up to 4096 bytes, at least 4096: 176400 bytes per second gives 88200,
    // then 90112.
    t->OutputBufferSize = std::max<uint32_t>((t->BytesPerSecond / 2 + 4095) & ~4095u, 4096);
    Debug("Using DirectSound\r\n");
    if (!EnsureOutput()) return false;
    t->BytesSent = 0;
    // Volume and pan control follow record bits 0x40 and 0x20; both focus bits are always set.
    t->BufferFlags = kGlobalFocus | kStickyFocus | ((recordFlags & 0x40) ? kVolumeControl : 0) |
                     ((recordFlags & 0x20) ? kPanControl : 0);
    if (!CreateBuffer(t)) {
        ReleaseOutputIfUnused();
        return false;
    }
    // The timer runs while the list is non-empty; CloseTrack stops it when the list empties.
    if (!tracks) StartTimer();
    t->Next = tracks;
    tracks = t;
    return true;
}

uint32_t PlayedBytes(KorvaTrack* t) {
    Service();
    std::lock_guard<std::recursive_mutex> guard(Lock());
    int64_t raw = t->BytesSent;
    // Bytes still waiting in the channel are taken off: sent 200000, size 90112, Free 20112 give
    // 130000.
    if (t->SoundBuffer) raw -= int64_t(t->OutputBufferSize) - t->Free;
    uint32_t position = uint32_t(std::max<int64_t>(raw, 0));
    const uint32_t now = platform::Milliseconds();
    // A cursor that seems not to move is interpolated with the clock, up to what was sent.
    if (position == t->LastRawPosition && position != 0) {
        const uint64_t guess =
            t->LastRawPosition + uint64_t(now - t->LastRawTime) * t->BytesPerSecond / 1000;
        position = uint32_t(std::min<uint64_t>(guess, t->BytesSent));
    } else {
        t->LastRawPosition = position;
        t->LastRawTime = now;
    }
    // The clock never runs backwards.
    if (position < t->LastReported) return t->LastReported;
    t->LastReported = position;
    return position;
}

void ResetTrack(KorvaTrack* t) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (t->SoundBuffer) {
        platform::LoopStop(t->SoundBuffer);
        platform::LoopSetPosition(t->SoundBuffer, 0);
    }
    t->Stopped = 1;
    t->DataEnd = -1;
    // Free is left alone: the stopped state makes the next service mark the whole buffer free.
    t->LastRawPosition = t->LastReported = t->BytesSent = 0;
}

void PauseTrack(KorvaTrack* t) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // The channel is closed outright; ring bytes stay queued for the new, stopped channel
    // ResumeTrack creates.
    ReleaseBuffer(t);
    ReleaseOutputIfUnused();
}

bool ResumeTrack(KorvaTrack* t) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (t->SoundBuffer) return true;
    if (buffers == 0 && !EnsureOutput()) return false;
    if (!CreateBuffer(t)) {
        ReleaseOutputIfUnused();
        return false;
    }
    return true;
}

void CloseTrack(KorvaTrack* t) {
    std::unique_lock<std::recursive_mutex> guard(Lock());
    // A track not in the list is left alone, but its channel is still released.
    for (KorvaTrack** p = &tracks; *p; p = &(*p)->Next) {
        if (*p == t) {
            *p = t->Next;
            break;
        }
    }
    ReleaseBuffer(t);
    if (!tracks) {
        ReleaseOutputIfUnused();
        anyRun = false; // the next track's first run is not held back
        guard.unlock(); // the thread may be waiting for the lock to finish its run
        StopTimer();
    }
}

constexpr BackEnd kDirectSound{"DirectSound", OpenTrack,  Service,    PlayedBytes,
                               ResetTrack,    CloseTrack, PauseTrack, ResumeTrack};

} // namespace

const BackEnd* DirectSoundBackEnd() {
    return &kDirectSound;
}

void SetServiceThread(bool enabled) {
    timerEnabled = enabled;
}

} // namespace korva::sound

using namespace korva;

extern "C" uint32_t KorvaSoundUseDirectSound(void*) {
    // The output object of other platforms does not exist here: the platform's sound
    // output is always the one used.
    if (const auto* active = sound::Active()) return active == sound::DirectSoundBackEnd();
    return sound::Install(sound::DirectSoundBackEnd()) == sound::DirectSoundBackEnd();
}

extern "C" void KorvaSoundSetWindow(void* w) {
    sound::window = w;
    // Logged only while output runs, as after EnsureOutput starts it.
    if (sound::outputReady)
        DebugWithNumber("DirectSound using HWND: ", reinterpret_cast<uintptr_t>(w));
}
