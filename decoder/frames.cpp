// Frame sequencing and timing: set-up, decode, advance, seek and the wait for the next frame.
#include "blit/colour_table.h"
#include "decoder/output.h"
#include "decoder/record.h"
#include "platform/clock.h"

namespace korva {
namespace {

// Finds the palette chunk, one chunk per track and the video data. A chunk that does not
// fit the frame makes the rest of the frame unusable; nothing is read outside it.
void SplitFrame(Korva* k) {
    // Every pointer and count is cleared first; an early return leaves VideoData null and
    // PrefixBytes 0, with any chunks already found still set.
    uint8_t* p = k->FrameStart = k->FrameData;
    const uint8_t* end = p + k->CurrentFrameSize;
    const uint8_t type = k->FrameTypes[k->CurrentFrame];
    for (auto& chunk : k->TrackChunks) chunk = nullptr;
    k->VideoData = nullptr;
    k->PrefixBytes = 0;
    k->PaletteChanged = 0;
    if (type & 1) {
        if (p >= end) return;
        // The palette chunk's length is four times its first byte and includes that byte: p[0] = 3
        // gives 12 bytes, of which p + 1 to p + 12 go to ApplyPaletteChunk.
        const uint32_t length = 4u * p[0];
        if (length > uint32_t(end - p)) return;
        ApplyPaletteChunk(k, p + 1, p + length);
        p += length;
    }
    for (int t = 0; t < 7; ++t) {
        // Bit 0 of the frame type marks a palette chunk; bit t + 1 marks a chunk for track t.
        if (!(type & (2 << t))) continue;
        if (end - p < 4) return;
        const uint32_t length = Load32(p);
        // A track chunk's 32-bit length includes its own four bytes; refusing less than 4 keeps p
        // moving forward.
        if (length < 4 || length > uint32_t(end - p)) return;
        k->TrackChunks[t] = p;
        p += length;
    }
    k->VideoData = p;
    // PrefixBytes counts the palette and track chunks ahead of the video data.
    k->PrefixBytes = uint32_t(p - k->FrameStart);
}

} // namespace

// frameRead: false when the caller has just read the current frame itself.
void SetUpFrameAfter(Korva* k, bool frameRead) {
    k->Behind = 0;
    // With KORVA_RING_FRAME, index Frames is one extra frame that is read here unless the caller
    // has read it, and anything past it goes back to frame 1. Without that flag, going past the
    // end starts again at frame 0.
    if (k->CurrentFrame >= k->Frames) {
        if (k->HeaderFlags & KORVA_RING_FRAME) {
            if (k->CurrentFrame == k->Frames) {
                if (!frameRead) ReadFrame(k);
            } else {
                k->CurrentFrame = 1;
                PositionAtFrame(k);
            }
        } else {
            k->CurrentFrame = 0;
            PositionAtFrame(k);
        }
    }
    // After a failed read no chunk pointer may point into stale data.
    if (k->ReadFailed) {
        for (auto& chunk : k->TrackChunks) chunk = nullptr;
        k->VideoData = nullptr;
        k->PaletteChanged = 0;
        return;
    }
    SplitFrame(k);
}

void SetUpFrame(Korva* k) {
    SetUpFrameAfter(k, true);
}

void CloseRunningIntervals(Korva* k) {
    const uint32_t now = platform::Milliseconds();
    // A start time of 0 means no interval is running. If the slowest frame is timed again, only
    // its time rises, so it never also takes the second place.
    if (k->FrameStartTime) {
        const uint32_t d = now - k->FrameStartTime;
        k->FrameStartTime = 0;
        if (d > k->SlowestFrameTime) {
            if (k->SlowestFrame != k->CurrentFrame) {
                k->SecondSlowestTime = k->SlowestFrameTime;
                k->SecondSlowestFrame = k->SlowestFrame;
                k->SlowestFrame = k->CurrentFrame;
            }
            k->SlowestFrameTime = d;
        } else if (d > k->SecondSlowestTime && k->SlowestFrame != k->CurrentFrame) {
            k->SecondSlowestTime = d;
            k->SecondSlowestFrame = k->CurrentFrame;
        }
    }
    if (k->BlitStartTime) {
        k->BlitTime += now - k->BlitStartTime;
        k->BlitStartTime = 0;
    }
    if (k->DecodeStartTime) {
        k->DecodeTime += now - k->DecodeStartTime;
        k->DecodeStartTime = 0;
    }
}

} // namespace korva

using namespace korva;

extern "C" uint32_t KorvaDecodeFrame(Korva* k) {
    if (!k || k->ReadFailed) return 0;
    const uint32_t now = platform::Milliseconds();
    k->DecodeStartTime = k->FrameStartTime = now;
    if (!k->PlaybackStart) k->PlaybackStart = now;
    if (k->PaletteChanged) k->PaletteFrame = int32_t(k->CurrentFrame);
    ++k->FramesDecoded;
    // The sound clock moves one frame in FeedFrameSound before LateAgainstSound compares it. The
    // return value reports lateness even when KORVA_OPEN_NEVER_DROP keeps the frame.
    FeedFrameSound(k);
    const uint32_t late = k->FramePeriod ? LateAgainstSound(k) : 0;
    const bool drop = late && !(k->Flags & KORVA_OPEN_NEVER_DROP);
    if (k->Output) {
        if (drop) {
            ++k->FramesSkipped;
        } else {
            k->RectState = 1;
            // 16-bit writers read the palette's colours; from the first palette on they are
            // brought up to date before every frame.
            if (k->Output->colourTable && k->ColourTableStale)
                BuildColourTable(k->Palette, k->Output->pixelFormat, k->Output->colourTable);
            DecodeFrameVideo(k);
        }
    }
    SoundServiceIfOpen();
    return late;
}

extern "C" void KorvaAdvanceFrame(Korva* k) {
    if (!k) return;
    if (k->ReadFailed) {
        ++k->CurrentFrame;
        return;
    }
    SoundServiceIfOpen();
    CloseRunningIntervals(k);
    // The next offset is capped at ReadBufferSize, so FrameData never passes the end of the
    // buffer.
    if (!k->ExtraStart) { // preloaded: the next frame follows in memory
        const uint64_t offset =
            uint64_t(k->FrameData - k->ReadBuffer) + k->FrameSizes[k->CurrentFrame];
        k->FrameData = k->ReadBuffer + (offset < k->ReadBufferSize ? offset : k->ReadBufferSize);
    }
    ++k->CurrentFrame;
    if (k->CurrentFrame < k->Frames) ReadFrame(k);
    // frameRead is false because SetUpFrameAfter must read the extra ring frame itself.
    SetUpFrameAfter(k, false);
    SoundServiceIfOpen();
}

extern "C" void KorvaSeekFrame(Korva* k, uint32_t frame) {
    if (!k || k->ReadFailed) return;
    // Callers number frames from 1, and 0 also names the first: frame 5 is index 4.
    const uint32_t target = frame ? frame - 1 : 0;
    // Numbers past the last table entry name no frame.
    if (target == k->CurrentFrame || target >= k->TableEntries) return;
    k->CurrentFrame = target;
    PositionAtFrame(k);
    SetUpFrameAfter(k, true);
}

extern "C" uint32_t KorvaTimeToNextFrame(Korva* k) {
    if (!k || k->ReadFailed) return 0;
    if (k->PrimaryTrack >= 0) return TimeToSound(k);
    if (k->Behind || k->NextFrameTime == 0xFFFFFFFFu) return 0;
    // NextFrameTime and FramePeriod count hundredths of a millisecond. The wait rounds up, so 250
    // units left gives 3 ms. 0xFFFFFFFF means no frame has been scheduled yet.
    const uint32_t t = platform::Milliseconds() * 100;
    return t < k->NextFrameTime ? (k->NextFrameTime - t + 99) / 100 : 0;
}

extern "C" uint32_t KorvaTimeToHeard(Korva* k) {
    if (!k || k->ReadFailed || k->PrimaryTrack < 0) return 0;
    SoundServiceIfOpen();
    return TimeToHeard(k);
}

extern "C" uint32_t KorvaSoundTimeLeft(Korva* k) {
    return k ? SoundTimeLeft(k) : 0;
}

extern "C" uint32_t KorvaMustWait(Korva* k) {
    if (!k || k->ReadFailed) return 0;
    SoundServiceIfOpen();
    if (k->PrimaryTrack >= 0) return WaitForSound(k);
    if (k->Behind) return 0;
    const uint32_t t = platform::Milliseconds() * 100;
    if (k->NextFrameTime == 0xFFFFFFFFu) {
        // The first call schedules one period from now and waits.
        k->NextFrameTime = t + k->FramePeriod;
        BackgroundStep(k);
        return 1;
    }
    if (t < k->NextFrameTime) {
        BackgroundStep(k);
        return 1;
    }
    // Up to two periods late the rhythm holds; later it restarts from now.
    k->NextFrameTime += k->FramePeriod;
    // Example with a period of 4000 and NextFrameTime 10000: at t = 15000 the next time becomes
    // 14000 and is kept; at t = 19000 it becomes 23000. Behind makes the time and wait calls
    // return 0 until SetUpFrameAfter clears it.
    if (t - k->NextFrameTime > k->FramePeriod) k->NextFrameTime = t + k->FramePeriod;
    if (k->FramePeriod) k->Behind = 1;
    return 0;
}
