// Reading frame data: foreground reads through the read-ahead ring, background steps
// while the caller waits, preloaded files, positioning at a frame.
#include <algorithm>

#include "decoder/record.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace korva {
namespace {

bool Preloaded(const Korva* k) {
    return k->ExtraStart == nullptr;
}

// A simulated slow device: hold the caller until the bytes could have arrived.
void PaceRead(const Korva* k, uint32_t startTime, uint32_t diskBytes) {
    if (!k->SimulatedSpeed) return;
    const uint64_t due = uint64_t(diskBytes) * 1000 / k->SimulatedSpeed;
    while (platform::Milliseconds() - startTime < due) platform::Sleep(1);
}

uint32_t FileRead(Korva* k, uint8_t* destination, uint32_t n) {
    if (k->FileHandle < 0) return 0;
    return uint32_t(platform::FileRead(k->FileHandle, destination, n));
}

void ResetRing(Korva* k) {
    k->ExtraRead = k->ExtraWrite = k->ExtraStart;
    k->ExtraWrap = k->ExtraStart + k->ExtraBufferSize;
    k->ExtraHeld = 0;
}

// Takes up to n buffered bytes out of the ring, copying them when destination is set.
uint32_t TakeFromRing(Korva* k, uint8_t* destination, uint32_t n) {
    uint32_t taken = 0;
    while (k->ExtraHeld > 0 && n > 0) {
        const uint32_t c = std::min({uint32_t(k->ExtraWrap - k->ExtraRead), n, k->ExtraHeld});
        if (destination) {
            std::memcpy(destination, k->ExtraRead, c);
            destination += c;
        }
        k->ExtraHeld -= c;
        k->FilePosition += c;
        k->ExtraRead += c;
        if (k->ExtraRead >= k->ExtraWrap) {
            k->ExtraRead = k->ExtraStart;
            k->ExtraWrap = k->ExtraStart + k->ExtraBufferSize;
            if (k->ExtraHeld == 0) k->ExtraWrite = k->ExtraStart;
        }
        n -= c;
        taken += c;
    }
    return taken;
}

} // namespace

uint32_t Read(Korva* k, uint8_t* destination, uint32_t n) {
    const uint32_t start = platform::Milliseconds();
    uint32_t delivered = 0, disk = 0;
    if (Preloaded(k)) {
        delivered = disk = FileRead(k, destination, n);
        if (delivered < n) k->ReadFailed = 1;
    } else {
        for (;;) {
            const uint32_t c = TakeFromRing(k, destination, n);
            destination += c;
            n -= c;
            delivered += c;
            if (n == 0) break;
            SoundServiceIfOpen();
            // Large requests go straight into the caller's memory, in whole blocks.
            while (n > kBlockBytes) {
                const uint32_t ask = n > 16384 ? 16384 : n & ~(kBlockBytes - 1);
                const uint32_t got = FileRead(k, destination, ask);
                delivered += got;
                disk += got;
                k->FilePosition += got;
                n -= got;
                destination += got;
                SoundServiceIfOpen();
                if (got < ask && n > 0) {
                    k->ReadFailed = 1;
                    break;
                }
            }
            if (n == 0 || k->ReadFailed) break;
            // The tail goes through the ring, so the file stays on block boundaries.
            const uint32_t got = FileRead(k, k->ExtraStart, kBlockBytes);
            k->ExtraRead = k->ExtraStart;
            k->ExtraWrite = k->ExtraStart + got;
            k->ExtraWrap = k->ExtraStart + k->ExtraBufferSize;
            k->ExtraHeld = got;
            disk += got;
            if (got < kBlockBytes && got < n) {
                delivered += TakeFromRing(k, destination, n);
                k->ReadFailed = 1;
                break;
            }
        }
    }
    k->ReadBytes += disk;
    PaceRead(k, start, disk);
    k->ReadTime += platform::Milliseconds() - start;
    return delivered;
}

uint32_t BackgroundStep(Korva* k) {
    if (k->CurrentFrame >= k->Frames || Preloaded(k) ||
        k->ExtraBufferSize - k->ExtraHeld < kBlockBytes)
        return 0;
    const uint32_t start = platform::Milliseconds();
    const uint32_t got = FileRead(k, k->ExtraWrite, kBlockBytes);
    k->ExtraHeld += got;
    k->ExtraWrite += got;
    // The spare block after the ring takes the overrun; reading wraps at the new point.
    if (k->ExtraWrite > k->ExtraWrap) {
        k->ExtraWrap = k->ExtraWrite;
        k->ExtraWrite = k->ExtraStart;
    }
    k->PeakBufferFill = std::max(k->PeakBufferFill, k->ExtraHeld);
    k->BackgroundBytes += got;
    PaceRead(k, start, got);
    k->BackgroundTime += platform::Milliseconds() - start;
    return got;
}

void ReadFrame(Korva* k) {
    const uint32_t size = k->FrameSizes[k->CurrentFrame];
    k->CurrentFrameSize = size;
    if (Preloaded(k)) {
        // A truncated file was preloaded as far as it goes: frames past its end fail.
        const uint64_t end = uint64_t(k->FrameData - k->ReadBuffer) + size;
        if (end > k->ReadBufferSize) k->ReadFailed = 1;
        return;
    }
    k->FrameData = k->ReadBuffer;
    if (Read(k, k->ReadBuffer, size) < size) k->ReadFailed = 1;
}

void PositionAtFrame(Korva* k) {
    if (k->CurrentFrame == 0) {
        std::memset(k->Palette, 0, sizeof k->Palette);
        RestartTracks(k);
    }
    uint64_t offset = 0;
    for (uint32_t i = 0; i < k->CurrentFrame; ++i) offset += k->FrameSizes[i];
    if (Preloaded(k)) {
        k->FrameData = k->ReadBuffer + std::min<uint64_t>(offset, k->ReadBufferSize);
        ReadFrame(k);
        return;
    }
    const uint64_t target = k->DataStart + offset;
    if (target >= k->FilePosition && target <= k->FilePosition + k->ExtraHeld) {
        TakeFromRing(k, nullptr, uint32_t(target - k->FilePosition));
    } else {
        ResetRing(k);
        const uint32_t start = platform::Milliseconds();
        uint32_t disk = 0;
        if (k->FileHandle < 0 ||
            platform::FileSeek(k->FileHandle, int64_t(target), platform::SeekFrom::Start) < 0) {
            k->ReadFailed = 1;
            return;
        }
        // Bring the file back to a block boundary through the ring.
        if (const uint32_t misalign = uint32_t(target % kBlockBytes)) {
            disk = FileRead(k, k->ExtraStart, kBlockBytes - misalign);
            k->ExtraHeld = disk;
            k->ExtraWrite = k->ExtraStart + disk;
        }
        k->ReadBytes += disk;
        PaceRead(k, start, disk);
        k->ReadTime += platform::Milliseconds() - start;
    }
    k->FilePosition = target;
    ReadFrame(k);
}

} // namespace korva
