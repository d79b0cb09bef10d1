// Audio tracks of a record: opening them, feeding each frame's chunks into their rings,
// the compressed audio stream, and the sound clock that paces frames against the primary
// track.
#include <algorithm>
#include <atomic>
#include <new>

#include "decoder/record.h"
#include "decoder/trees.h"
#include "sound/backend.h"
#include "sound/korva_sound.h"
#include "sound/waveout.h"

namespace korva {
namespace {

constexpr uint32_t kAudioExists = 1u << 30, kAudioCompressed = 1u << 31;
constexpr uint32_t kAudio16Bit = 1u << 29, kAudioStereo = 1u << 28;
constexpr uint32_t kWorkBytes = 8192;

uint32_t openTracks = 0;       // over all records of the process
ByteTree* workTrees = nullptr; // four byte trees in one 8192-byte block, shared by all tracks

std::atomic_ref<uint32_t> Queued(KorvaTrack* t) {
    return std::atomic_ref<uint32_t>(t->Queued);
}

uint8_t* Wrap(const KorvaTrack* t, uint8_t* p) {
    return p >= t->RingEnd ? p - t->RingSize : p;
}

void WriteSilence(KorvaTrack* t, uint8_t* at, uint32_t n) {
    const uint8_t silence = sound::SilenceByte(t);
    while (n > 0) {
        const uint32_t piece = std::min<uint32_t>(n, uint32_t(t->RingEnd - at));
        std::memset(at, silence, piece);
        at = Wrap(t, at + piece);
        n -= piece;
    }
}

void WriteBytes(KorvaTrack* t, uint8_t* at, const uint8_t* from, uint32_t n) {
    while (n > 0) {
        const uint32_t piece = std::min<uint32_t>(n, uint32_t(t->RingEnd - at));
        std::memcpy(at, from, piece);
        at = Wrap(t, at + piece);
        from += piece;
        n -= piece;
    }
}

// The compressed stream: a samples-follow bit, the chunk's stereo and 16-bit bits, one
// delta byte tree per channel and byte, the first sample of each channel plainly (second
// channel first, high byte first), then deltas. Exactly n bytes are written from `at`; a
// chunk without samples, or one whose stream is bad, leaves silence.
void DecodeCompressed(KorvaTrack* t, const uint8_t* data, const uint8_t* end, uint8_t* at,
                      uint32_t n) {
    BitReader bits(data, end);
    const bool samples = bits.Bit();
    const bool stereo = bits.Bit(), wide = bits.Bit();
    const uint32_t channels = stereo ? 2 : 1, bytes = wide ? 2 : 1, frame = channels * bytes;
    bool good = samples;
    for (uint32_t i = 0; good && i < channels * bytes; ++i) {
        bits.Bit(); // not used
        good = ReadByteTree(bits, workTrees[i]);
    }
    if (!good || n < frame) {
        WriteSilence(t, at, n);
        return;
    }
    uint32_t previous[2] = {0, 0};
    for (int c = int(channels) - 1; c >= 0; --c)
        previous[c] = wide ? bits.Get(8) << 8 | bits.Get(8) : bits.Get(8);

    uint32_t left = n;
    for (;;) {
        uint8_t sample[4];
        for (uint32_t c = 0; c < channels; ++c) {
            if (wide) {
                sample[2 * c] = uint8_t(previous[c]);
                sample[2 * c + 1] = uint8_t(previous[c] >> 8);
            } else {
                sample[c] = uint8_t(previous[c]);
            }
        }
        if (at + frame <= t->RingEnd)
            std::memcpy(at, sample, frame);
        else
            WriteBytes(t, at, sample, frame); // a sample frame across the ring's end
        at = Wrap(t, at + frame);
        left -= frame;
        if (left < frame) break;
        for (uint32_t c = 0; c < channels; ++c) {
            if (wide) {
                const uint32_t low = DecodeByte(workTrees[2 * c], bits);
                const uint32_t high = DecodeByte(workTrees[2 * c + 1], bits);
                previous[c] = (previous[c] + low + 256 * high) & 0xFFFF;
            } else {
                previous[c] = (previous[c] + DecodeByte(workTrees[c], bits)) & 0xFF;
            }
        }
    }
    // A count that is not a whole number of sample frames ends in silence.
    if (left) WriteSilence(t, at, left);
}

// Bytes of sound the current frame holds for the track: the unpacked count of a
// compressed chunk, the samples of a raw one.
uint32_t ChunkBytes(const Korva* k, int track) {
    const uint8_t* chunk = k->TrackChunks[track];
    if (!chunk) return 0;
    const uint32_t length = Load32(chunk);
    if (k->AudioFormat[track] & kAudioCompressed) return length >= 8 ? Load32(chunk + 4) : 0;
    return length - 4;
}

void Feed(Korva* k, KorvaTrack* t, int track, uint32_t s) {
    auto queued = Queued(t);
    if (queued.load() + uint64_t(s) > t->RingSize) {
        s = t->RingSize - queued.load(); // the rest of the chunk is lost
        ++t->RingOverflows;
    }
    if (t->RanDrySeen) t->RanDrySeen = t->RanDry = 0;
    uint32_t pad = 0;
    if (t->RanDry) {
        // The output ran dry: lead in with silence so that a whole chunk's worth is queued.
        t->RanDrySeen = 1;
        pad = s < t->ChunkMax && t->BytesWritten != 0 ? t->ChunkMax - s : 0;
        if (queued.load() + uint64_t(s) + pad > t->RingSize) pad = t->RingSize - queued.load() - s;
        if (pad) {
            ++t->SilenceFills;
            WriteSilence(t, t->WritePtr, pad);
            t->ClockBase += pad;
            t->WritePtr = Wrap(t, t->WritePtr + pad);
        }
    }
    const uint8_t* chunk = k->TrackChunks[track];
    if (s > 0) {
        if (k->AudioFormat[track] & kAudioCompressed)
            DecodeCompressed(t, chunk + 8, chunk + Load32(chunk), t->WritePtr, s);
        else
            WriteBytes(t, t->WritePtr, chunk + 4, s);
    }
    t->BytesWritten += s + pad;
    t->WritePtr = Wrap(t, t->WritePtr + s);
    queued.fetch_add(s + pad); // last: the bytes are in place before a back end sees them
}

KorvaTrack* Primary(const Korva* k) {
    return k->PrimaryTrack >= 0 ? k->Tracks[k->PrimaryTrack] : nullptr;
}

} // namespace

void SoundServiceIfOpen() {
    if (openTracks > 0)
        if (const auto* b = sound::Active()) b->Service();
}

bool OpenAudioTrack(Korva* k, int track) {
    const uint32_t format = k->AudioFormat[track];
    const uint32_t rate = (format & kAudioExists) ? format & 0xFFFFFF : 0;
    if (rate == 0) return false;
    const auto* backEnd =
        sound::Active() ? sound::Active() : sound::Install(sound::DefaultBackEnd());
    if (!backEnd) return false;
    if (!workTrees) {
        void* block = RecordAlloc(k, kWorkBytes);
        if (!block) return false;
        static_assert(4 * sizeof(ByteTree) <= kWorkBytes);
        workTrees = new (block) ByteTree[4];
    }
    auto* t = static_cast<KorvaTrack*>(RecordAlloc(k, sizeof(KorvaTrack)));
    if (!t) return false;
    std::memset(t, 0, sizeof *t);
    t->TrackNumber = uint32_t(track);
    t->BytesPerSecond = rate * ((format & kAudio16Bit) ? 2 : 1) * ((format & kAudioStereo) ? 2 : 1);
    t->FrameBytes1024 = uint32_t(uint64_t(t->BytesPerSecond) * 1024 * k->FramePeriod / 100000);
    t->ClockDue = t->BytesPerSecond * 512; // half a second ahead
    // One second and two frames of sound.
    const uint64_t ring = uint64_t(t->BytesPerSecond) + t->FrameBytes1024 / 512;
    t->RingSize = uint32_t(std::max<uint64_t>((ring + 4095) & ~uint64_t(4095), 8192));
    t->RingStart = static_cast<uint8_t*>(RecordAlloc(k, t->RingSize));
    if (!t->RingStart) {
        RecordFree(k, t, sizeof(KorvaTrack));
        return false;
    }
    t->ReadPtr = t->WritePtr = t->RingStart;
    t->RingEnd = t->RingStart + t->RingSize;
    t->SampleRate = rate;
    t->Is16Bit = (format & kAudio16Bit) ? 1 : 0;
    t->IsStereo = (format & kAudioStereo) ? 1 : 0;
    if (!backEnd->OpenTrack(t, k->Flags)) {
        RecordFree(k, t->RingStart, t->RingSize);
        RecordFree(k, t, sizeof(KorvaTrack));
        return false;
    }
    // A header value larger than the ring could never be replayed from it.
    t->ChunkMax = std::min(k->AudioChunkMax[track] & ~3u, t->RingSize);
    k->Tracks[track] = t;
    if (k->PrimaryTrack < 0) k->PrimaryTrack = track;
    ++openTracks;
    return true;
}

void CloseAudioTracks(Korva* k) {
    for (auto& t : k->Tracks) {
        if (!t) continue;
        if (const auto* b = sound::Active()) b->CloseTrack(t);
        RecordFree(k, t->RingStart, t->RingSize);
        RecordFree(k, t, sizeof(KorvaTrack));
        t = nullptr;
        --openTracks;
    }
    k->PrimaryTrack = -1;
    if (openTracks == 0 && workTrees) {
        KorvaFree(workTrees);
        workTrees = nullptr;
    }
}

void FeedFrameSound(Korva* k) {
    KorvaTrack* p = Primary(k);
    if (!p || k->SoundPaused) return;
    // The audio clock moves one frame on.
    if (k->FramePeriod) k->SyncPending = 1;
    p->ClockAdvance += p->FrameBytes1024;
    p->ClockDue += p->FrameBytes1024;
    if (p->ClockAdvance > 0xFA00000u && p->ClockDue > 0x2000000u) {
        p->ClockAdvance -= 0xFA00000u;
        p->ClockDue -= 0xFA00000u;
        p->ClockBase += 256000;
    }
    const uint32_t primaryBytes = ChunkBytes(k, k->PrimaryTrack);
    p->NoChunk = primaryBytes == 0 ? 1 : 0;
    if (!p->NoChunk) {
        // A service run on another thread must not see the run-dry flags half handled.
        std::lock_guard<std::recursive_mutex> guard(sound::TrackMutex());
        SoundServiceIfOpen();
        for (int t = 0; t < 7; ++t)
            if (k->Tracks[t]) Feed(k, k->Tracks[t], t, ChunkBytes(k, t));
    }
    // The sound fed so far is behind the frames: the clock starts again from it.
    if (p->ClockBase + p->ClockAdvance / 1024 > p->BytesWritten) {
        p->ClockDue -= p->ClockAdvance;
        p->ClockAdvance = 0;
        p->ClockBase = p->BytesWritten;
    }
}

void RestartTracks(Korva* k) {
    KorvaTrack* p = Primary(k);
    if (!p || p->BytesWritten == 0) return;
    std::lock_guard<std::recursive_mutex> guard(sound::TrackMutex());
    uint32_t mine = 0;
    for (auto* t : k->Tracks) mine += t ? 1 : 0;
    if (mine != openTracks) return; // other videos share the output: leave it running
    for (auto* t : k->Tracks) {
        if (!t) continue;
        sound::Active()->ResetTrack(t);
        Queued(t).store(0);
        t->ReadPtr = t->WritePtr;
        t->ClockDue -= t->ClockAdvance;
        t->ClockAdvance = t->ClockBase = t->BytesWritten = 0;
    }
}

uint32_t PlayedBytes(Korva* k, int track) {
    return sound::Active()->PlayedBytes(k->Tracks[track]);
}

uint32_t LateAgainstSound(Korva* k) {
    KorvaTrack* p = Primary(k);
    if (!p || k->SoundPaused || p->NoChunk) return 0;
    if (p->ClockBase + p->ClockDue / 1024 <= PlayedBytes(k, k->PrimaryTrack)) {
        k->SyncPending = 0;
        return 1;
    }
    return 0;
}

uint32_t WaitForSound(Korva* k) {
    KorvaTrack* p = Primary(k);
    if (!k->SyncPending || k->SoundPaused) return 0;
    if (PlayedBytes(k, k->PrimaryTrack) + 8 < p->ClockBase + p->ClockAdvance / 1024) {
        BackgroundStep(k);
        return 1;
    }
    k->SyncPending = 0;
    return 0;
}

uint32_t TimeToSound(Korva* k) {
    KorvaTrack* p = Primary(k);
    if (!k->SyncPending || k->SoundPaused || p->BytesPerSecond == 0) return 0;
    const uint32_t played = PlayedBytes(k, k->PrimaryTrack) + 8;
    const uint32_t due = p->ClockBase + p->ClockAdvance / 1024;
    if (played >= due) return 0;
    return uint32_t((uint64_t(due - played) * 1000 + p->BytesPerSecond - 1) / p->BytesPerSecond);
}

namespace {

uint32_t Milliseconds(uint32_t bytes, uint32_t bytesPerSecond) {
    return uint32_t((uint64_t(bytes) * 1000 + bytesPerSecond - 1) / bytesPerSecond);
}

} // namespace

uint32_t TimeToHeard(Korva* k) {
    const KorvaTrack* p = Primary(k);
    uint32_t heard = 0;
    if (!p || k->SoundPaused || p->BytesPerSecond == 0 || k->FramePeriod == 0 ||
        !sound::WaveOutHeardBytes(p, heard))
        return 0;
    // The frame's sound ends where the clock advanced to (where sound was last written, when
    // the clock has just been brought back to it) and starts one frame's bytes before.
    const uint32_t end = p->ClockBase + p->ClockAdvance / 1024;
    const uint32_t frameBytes = p->FrameBytes1024 / 1024;
    const uint32_t start = end - std::min(end, frameBytes);
    if (int32_t(start - heard) <= 0) return 0;
    const uint32_t periodMs = k->FramePeriod / 100;
    return std::min(Milliseconds(start - heard, p->BytesPerSecond), periodMs * 3 / 4);
}

uint32_t SoundTimeLeft(Korva* k) {
    uint32_t longest = 0;
    for (const KorvaTrack* t : k->Tracks) {
        uint32_t heard = 0;
        if (!t || t->BytesPerSecond == 0 || !sound::WaveOutHeardBytes(t, heard)) continue;
        // Rounded down: the converter keeps the last input frame until more comes.
        if (int32_t(t->BytesWritten - heard) > 0)
            longest = std::max(
                longest, uint32_t(uint64_t(t->BytesWritten - heard) * 1000 / t->BytesPerSecond));
    }
    return longest;
}

uint32_t SoundSkips(const Korva* k) {
    const KorvaTrack* p = Primary(k);
    return p ? p->SilenceFills : 0;
}

} // namespace korva

using namespace korva;

extern "C" void KorvaSoundService(void) {
    SoundServiceIfOpen();
}

extern "C" uint32_t KorvaSetSound(Korva* k, uint32_t on) {
    if (!k) return 0;
    const auto* backEnd = sound::Active();
    std::unique_lock<std::recursive_mutex> guard(sound::TrackMutex());
    if (!on) {
        if (!k->SoundPaused) {
            k->PauseFrame = k->CurrentFrame;
            k->SoundPaused = 1;
            for (auto* t : k->Tracks) {
                if (!t) continue;
                backEnd->PauseTrack(t);
                // Everything not yet played is discarded.
                t->BytesWritten -= Queued(t).exchange(0);
                t->ReadPtr = t->WritePtr;
            }
        }
        SoundServiceIfOpen();
        return 1;
    }
    if (k->SoundPaused) {
        for (auto* t : k->Tracks) {
            if (!t) continue;
            const uint32_t position = backEnd->PlayedBytes(t);
            const uint32_t old = Queued(t).exchange(0);
            // The last chunk plays again when the picture is where it was; silence otherwise.
            t->ReadPtr = t->WritePtr - t->ChunkMax;
            if (t->ReadPtr < t->RingStart) t->ReadPtr += t->RingSize;
            if (k->CurrentFrame != k->PauseFrame) WriteSilence(t, t->ReadPtr, t->ChunkMax);
            t->ClockDue -= t->ClockAdvance;
            t->ClockAdvance = 0;
            t->ClockBase = position;
            t->BytesWritten += t->ChunkMax - old;
            Queued(t).store(t->ChunkMax);
            if (!backEnd->ResumeTrack(t)) return 0;
            SoundServiceIfOpen();
            t->RanDry = 0;
        }
        k->SoundPaused = 0;
    }
    SoundServiceIfOpen();
    return 1;
}
