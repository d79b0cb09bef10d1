// The default back end: two quarter-second wave buffers per track, refilled whenever the
// library is entered, and a played position interpolated from the clock between buffer
// completions. Everything runs on the caller's thread.
//
// A device with a clock of its own (a sound card through SDL) keeps time by that clock
// instead: the millisecond clock drifts from it (by a percent and more), and a position
// that runs ahead of what the device takes lets it run dry. The played position is then
// what the device has played plus a lead of two device pulls and a margin, never more than
// was handed over: frames are released that much early, so their sound is queued before
// the device needs it. The back-end area then holds:
//   BytesPlayed     bytes heard on channels closed before (pause and resume)
//   GroupBytes      bytes handed to the open channel
//   GroupStartTime  GroupBytes when the track was last reset: the stream starts again there
//   GroupDuration   the channel's gaps already counted in SilenceFills (sound skips)
#include <algorithm>
#include <atomic>
#include <new>

#include "decoder/record.h"
#include "platform/clock.h"
#include "platform/sound_output.h"
#include "sound/backend.h"
#include "sound/waveout.h"

namespace korva::sound {
namespace {

KorvaTrack* tracks = nullptr; // linked through Next

struct WaveBlock {
    platform::WaveBuffer a, b;
};

WaveBlock* Block(KorvaTrack* t) {
    return static_cast<WaveBlock*>(t->WaveHeaders);
}
uint8_t* BufferA(KorvaTrack* t) {
    return reinterpret_cast<uint8_t*>(Block(t) + 1);
}
uint8_t* BufferB(KorvaTrack* t) {
    return BufferA(t) + t->OutputBufferSize;
}

platform::PcmFormat FormatOf(const KorvaTrack* t) {
    return {t->SampleRate, uint8_t(t->IsStereo ? 2 : 1), uint8_t(t->Is16Bit ? 16 : 8)};
}

bool DeviceClock() {
    return platform::SoundOutputLeadFrames() != 0;
}

uint32_t BytesPerFrame(const KorvaTrack* t) {
    return (t->IsStereo ? 2 : 1) * (t->Is16Bit ? 2 : 1);
}

// Bytes of this track's stream heard (or, with the lead, counted as played) on the open
// channel since the last reset.
uint32_t ChannelBytes(const KorvaTrack* t, bool withLead) {
    const uint64_t sent = t->GroupBytes;
    uint64_t position = platform::WaveHeardBytes(t->WaveOutHandle);
    if (withLead) {
        const uint32_t rate = platform::SoundOutputRate();
        if (rate)
            position += uint64_t(platform::SoundOutputLeadFrames()) * t->SampleRate / rate *
                        BytesPerFrame(t);
    }
    position = std::min(position, sent);
    return position > t->GroupStartTime ? uint32_t(position - t->GroupStartTime) : 0;
}

void CloseDevice(KorvaTrack* t) {
    if (!t->WaveOutHandle) return;
    if (DeviceClock()) {
        t->BytesPlayed += ChannelBytes(t, false);
        t->GroupBytes = t->GroupStartTime = t->GroupDuration = 0;
    }
    platform::WaveReset(t->WaveOutHandle);
    platform::WaveClose(t->WaveOutHandle);
    t->WaveOutHandle = 0;
}

// Opens the output channel and proves it plays: a device that does not finish 4 bytes
// of silence within a second is treated as unusable.
bool OpenDevice(KorvaTrack* t) {
    Debug("Using standard waveOut\r\n");
    const int channel = platform::WaveOpen(FormatOf(t));
    if (!channel) {
        DebugWithNumber("WaveOut open failed - error #: ", 1);
        return false;
    }
    t->WaveOutHandle = channel;
    WaveBlock* w = Block(t);
    w->a.data = BufferA(t);
    w->b.data = BufferB(t);
    w->b.done = true;
    std::memset(BufferA(t), SilenceByte(t), 4);
    w->a.length = 4;
    w->a.done = false;
    platform::WaveWrite(channel, &w->a);
    const uint32_t start = platform::Milliseconds();
    while (!w->a.done && platform::Milliseconds() - start < 1000) platform::Sleep(1);
    if (w->a.done) {
        // The probe's sound is no part of the track's stream.
        if (DeviceClock()) platform::WaveReset(channel);
        return true;
    }
    w->a.done = true;
    CloseDevice(t);
    return false;
}

bool OpenTrack(KorvaTrack* t, uint32_t) {
    t->OutputBufferSize = std::max<uint32_t>((t->BytesPerSecond / 4 + 4095) & ~4095u, 4096);
    void* block = KorvaAlloc(uint32_t(sizeof(WaveBlock) + 2 * size_t(t->OutputBufferSize)));
    if (!block) return false;
    t->WaveHeaders = new (block) WaveBlock();
    t->SecondHeader = &Block(t)->b;
    if (!OpenDevice(t)) {
        Block(t)->~WaveBlock();
        KorvaFree(block);
        t->WaveHeaders = t->SecondHeader = nullptr;
        return false;
    }
    t->Next = tracks;
    tracks = t;
    return true;
}

void Service() {
    for (KorvaTrack* t = tracks; t; t = t->Next) {
        if (!t->WaveOutHandle) continue;
        WaveBlock* w = Block(t);
        const bool deviceClock = DeviceClock();
        if (deviceClock) {
            // Counted as the listener heard it: the device played silence and then sound
            // came again. Both buffers taken is normal with sound queued ahead, and no
            // silence is put before the next sound: the lead refills by itself.
            const uint32_t gaps = platform::WaveUnderruns(t->WaveOutHandle);
            if (gaps != t->GroupDuration) {
                t->SilenceFills += gaps - t->GroupDuration;
                t->GroupDuration = gaps;
            }
        } else if (w->a.done && w->b.done) {
            t->RanDry = 1;
        }
        std::atomic_ref<uint32_t> queued(t->Queued);
        // Fewer than 4 bytes wait for more: the device takes whole sample frames.
        if (queued.load() <= 3) continue;
        platform::WaveBuffer* header = w->a.done ? &w->a : w->b.done ? &w->b : nullptr;
        if (!header) continue;
        uint8_t* buffer = header == &w->a ? BufferA(t) : BufferB(t);
        const uint32_t n = std::min(queued.load(), t->OutputBufferSize);
        for (uint32_t copied = 0; copied < n;) {
            const uint32_t piece =
                std::min<uint32_t>(n - copied, uint32_t(t->RingEnd - t->ReadPtr));
            std::memcpy(buffer + copied, t->ReadPtr, piece);
            t->ReadPtr += piece;
            if (t->ReadPtr == t->RingEnd) t->ReadPtr = t->RingStart;
            copied += piece;
        }
        queued.fetch_sub(n);
        header->data = buffer;
        header->length = n;
        header->done = false;
        platform::WaveWrite(t->WaveOutHandle, header);
        if (deviceClock) {
            t->GroupBytes += n;
            continue;
        }
        // Buffers written while the group still plays extend it; a buffer written after
        // the group's time is up starts a new one.
        const uint32_t now = platform::Milliseconds();
        if (t->GroupStartTime == 0) {
            t->GroupStartTime = now;
            t->GroupBytes = n;
        } else if (t->GroupStartTime + t->GroupDuration < now) {
            t->BytesPlayed += t->GroupBytes;
            t->GroupStartTime = now;
            t->GroupBytes = n;
        } else {
            t->GroupBytes += n;
        }
        t->GroupDuration = uint32_t(uint64_t(t->GroupBytes) * 1000 / t->BytesPerSecond);
    }
}

uint32_t PlayedBytes(KorvaTrack* t) {
    Service();
    if (DeviceClock()) {
        return t->BytesPlayed + (t->WaveOutHandle ? ChannelBytes(t, true) : 0);
    }
    if (t->GroupStartTime == 0) return 0;
    const uint32_t elapsed = platform::Milliseconds() - t->GroupStartTime;
    if (elapsed >= t->GroupDuration) return t->BytesPlayed + t->GroupBytes;
    return t->BytesPlayed + uint32_t(uint64_t(t->GroupBytes) * elapsed / t->GroupDuration);
}

void ResetTrack(KorvaTrack* t) {
    if (DeviceClock()) {
        // What was handed over plays out (the end of a video before it starts again);
        // the stream counts again from its end.
        t->BytesPlayed = 0;
        t->GroupStartTime = t->GroupBytes;
        return;
    }
    if (t->WaveOutHandle) platform::WaveReset(t->WaveOutHandle);
    t->GroupBytes = t->GroupDuration = t->GroupStartTime = t->BytesPlayed = 0;
}

void CloseTrack(KorvaTrack* t) {
    CloseDevice(t);
    for (KorvaTrack** p = &tracks; *p; p = &(*p)->Next) {
        if (*p == t) {
            *p = t->Next;
            break;
        }
    }
    if (t->WaveHeaders) {
        Block(t)->~WaveBlock();
        KorvaFree(t->WaveHeaders);
    }
    t->WaveHeaders = t->SecondHeader = nullptr;
}

void PauseTrack(KorvaTrack* t) {
    CloseDevice(t);
}

bool ResumeTrack(KorvaTrack* t) {
    return t->WaveOutHandle || OpenDevice(t);
}

constexpr BackEnd kWaveOut{"waveOut",  OpenTrack,  Service,    PlayedBytes,
                           ResetTrack, CloseTrack, PauseTrack, ResumeTrack};

} // namespace

bool WaveOutHeardBytes(const KorvaTrack* t, uint32_t& bytes) {
    if (Active() != &kWaveOut || !DeviceClock()) return false;
    bytes = t->BytesPlayed + (t->WaveOutHandle ? ChannelBytes(t, false) : 0);
    return true;
}

const BackEnd* WaveOutBackEnd() {
    platform::SoundOutputStart();
    return &kWaveOut;
}

} // namespace korva::sound
