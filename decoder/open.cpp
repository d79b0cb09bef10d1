// KorvaOpen, KorvaClose and the record's statistics.
#include <algorithm>
#include <string>

#include "decoder/record.h"
#include "decoder/trees.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace korva {
namespace {

// Set by KorvaSetFrameRate and used only by opens that pass KORVA_OPEN_FRAME_RATE. It holds a
// header-style timing value, so a positive rate has already been turned into a negative period.
int32_t frameRateOverride = 0;
// Copied into SimulatedSpeed when an open passes KORVA_OPEN_SIMULATE_SPEED; changing it later does
// not touch records that are already open.
uint32_t readSpeed = 0;

// Pictures beyond this are not videos but corrupt headers; the limit keeps every
// size computed from them inside 32 bits.
constexpr uint32_t kMaxSide = 16384;

// Each size given to RecordFree repeats the size its allocation used: the ring has one extra
// block, the frame tables are one block of 5 bytes per entry plus 4, and the read buffer carries
// kSpareBytes. FrameTypes lives inside the table block, so it is only cleared. The pointers are
// nulled so that a second call finds nothing left to free.
void FreeBuffers(Korva* k) {
    RecordFree(k, k->ExtraStart, k->ExtraBufferSize ? k->ExtraBufferSize + kBlockBytes : 0);
    k->ExtraStart = nullptr;
    FreeTrees(k);
    RecordFree(k, k->FrameSizes, 5 * k->TableEntries + 4);
    k->FrameSizes = nullptr;
    k->FrameTypes = nullptr;
    RecordFree(k, k->ReadBuffer, k->ReadBufferSize + kSpareBytes);
    k->ReadBuffer = nullptr;
}

// Undoes a partly finished open in this order: output, buffers, then the descriptor only if open
// opened it, then the record only if open allocated it. It returns null so that each failure point
// is a single return.
Korva* Fail(Korva* k, const char* text, bool callerMemory, bool callerHandle) {
    if (text) Debug(text);
    if (k->Output) KorvaSetOutput(k, 0, 0, 0, 0, nullptr, 0);
    FreeBuffers(k);
    if (!callerHandle) platform::FileClose(k->FileHandle);
    if (!callerMemory) KorvaFree(k);
    return nullptr;
}

// Fields sit at fixed offsets of the 104-byte header: seven 32-bit audio maxima from offset 24,
// the tree block size and four tree sizes from 52, seven audio formats from 72 and the reserved
// word at 100.
void ParseHeader(Korva* k, const uint8_t* h) {
    std::memcpy(k->Magic, h, 4);
    k->Width = Load32(h + 4);
    k->Height = Load32(h + 8);
    k->Frames = Load32(h + 12);
    k->FrameTiming = int32_t(Load32(h + 16));
    k->HeaderFlags = Load32(h + 20);
    for (int t = 0; t < 7; ++t) k->AudioChunkMax[t] = Load32(h + 24 + 4 * t);
    k->TreeBlockSize = Load32(h + 52);
    k->PatternTreeSize = Load32(h + 56);
    k->ColourTreeSize = Load32(h + 60);
    k->FullTreeSize = Load32(h + 64);
    k->TypeTreeSize = Load32(h + 68);
    for (int t = 0; t < 7; ++t) k->AudioFormat[t] = Load32(h + 72 + 4 * t);
    k->Reserved = Load32(h + 100);
}

// A non-negative timing is scaled by 100 and clamped to 32 bits, while a negative one already is
// the period; both give a period in units of 100000 per second. Timing 40 gives 4000, and so does
// timing -4000. Negating in 64 bits keeps INT32_MIN from overflowing.
uint32_t PeriodOf(int32_t timing) {
    if (timing >= 0) return uint32_t(std::min<uint64_t>(uint64_t(timing) * 100, 0xFFFFFFFFu));
    return uint32_t(-int64_t(timing));
}

// The second of frames with the most bytes. The window starting at entry 0 and the one
// ending at the last entry are never candidates.
void FindPeakSecond(Korva* k, uint32_t perSecond, uint64_t total) {
    const uint32_t n = k->TableEntries;
    // n is at least 1 because open rejects zero frames, so n - 1 cannot wrap. When there are too
    // few entries for one whole window, the total stands in for the peak.
    if (n - 1 < perSecond) {
        k->PeakSecondBytes = uint32_t(total);
        k->PeakSecondFrame = 1;
        return;
    }
    uint64_t sum = 0;
    // Primes the window with entries 0 to perSecond-1. The loop slides it one entry at a time,
    // adding the new last entry and dropping the old first one.
    for (uint32_t i = 0; i < perSecond; ++i) sum += k->FrameSizes[i];
    uint64_t best = 0;
    uint32_t bestStart = 0;
    // Example: n = 10 and perSecond = 3 test the windows starting at 1 to 6. The last of these
    // covers entries 6 to 8, so entry 9 is never counted.
    for (uint32_t s = 1; s + perSecond <= n - 1; ++s) {
        sum += uint64_t(k->FrameSizes[s + perSecond - 1]) - k->FrameSizes[s - 1];
        if (sum > best) {
            best = sum;
            bestStart = s;
        }
    }
    k->PeakSecondBytes = uint32_t(std::min<uint64_t>(best, 0xFFFFFFFFu));
    // Stored one-based, like the other frame numbers the summary reports.
    k->PeakSecondFrame = bestStart + 1;
}

} // namespace

} // namespace korva

using namespace korva;

extern "C" void KorvaSetFrameRate(int32_t v) {
    // A positive frames-per-second value becomes a timing of -(100000 / v): 25 gives -4000, which
    // PeriodOf turns into a period of 4000. Zero and negative values are stored unchanged.
    frameRateOverride = v > 0 ? -(100000 / v) : v;
}

extern "C" void KorvaSetReadSpeed(uint32_t bytesPerSecond) {
    readSpeed = bytesPerSecond;
}

extern "C" Korva* KorvaOpen(const void* source, uint32_t flags, uint32_t extraBuffer) {
    if (!source) return nullptr;
    ReadDebugSwitch();
    const uint32_t startTime = platform::Milliseconds();
    const bool callerHandle = flags & KORVA_OPEN_HANDLE;
    const bool callerMemory = flags & KORVA_OPEN_CALLER_MEMORY;

    int fd = -1;
    int64_t startPosition = 0;
    // The descriptor is copied out with memcpy because the source need not be aligned. The header
    // is read from the descriptor's current offset, and FileBytes and DataStart are measured from
    // that start.
    if (callerHandle) {
        int32_t handle;
        std::memcpy(&handle, source, sizeof handle);
        fd = handle;
        DebugWithNumber("KorvaOpen - file handle: ", uint64_t(uint32_t(fd)));
        startPosition = fd < 0 ? -1 : platform::FileSeek(fd, 0, platform::SeekFrom::Current);
        if (startPosition < 0) {
            Debug("Couldn't open the Korvane file\r\n");
            return nullptr;
        }
    } else {
        const char* name = static_cast<const char*>(source);
        if (DebugOn()) Debug((std::string("KorvaOpen - file: ") + name + "\r\n").c_str());
        fd = platform::FileOpenRead(name);
        if (fd < 0) {
            Debug("Couldn't open the Korvane file\r\n");
            return nullptr;
        }
    }

    // With caller memory, the name or descriptor held in that memory has already been used above,
    // so the memset below cannot lose it.
    Korva* k = callerMemory ? static_cast<Korva*>(const_cast<void*>(source))
                            : static_cast<Korva*>(KorvaAlloc(sizeof(Korva)));
    if (!k) {
        Debug("Couldn't allocate Korva structure\r\n");
        if (!callerHandle) platform::FileClose(fd);
        return nullptr;
    }
    std::memset(k, 0, sizeof *k);
    k->MemoryInUse = k->PeakMemory = sizeof(Korva);
    k->FileHandle = fd;
    k->FilePosition = uint64_t(startPosition);
    if (flags & KORVA_OPEN_SIMULATE_SPEED) k->SimulatedSpeed = readSpeed;
    const int64_t fileSize = platform::FileSize(fd);
    // Counts only the bytes from the start position on; a file that ends at or before that start
    // gives 0.
    k->FileBytes = fileSize > startPosition ? uint64_t(fileSize - startPosition) : 0;

    uint8_t head[kHeaderBytes];
    if (Read(k, head, kHeaderBytes) < kHeaderBytes || std::memcmp(head, "KRV2", 4) != 0)
        return Fail(k, "Wasn't a Korvane file\r\n", callerMemory, callerHandle);
    k->ReadFailed = 0;
    ParseHeader(k, head);
    if (k->Width > kMaxSide || k->Height > kMaxSide)
        return Fail(k, "Picture size out of range\r\n", callerMemory, callerHandle);

    if (flags & KORVA_OPEN_FRAME_RATE) k->FrameTiming = frameRateOverride;
    k->FramePeriod = PeriodOf(k->FrameTiming);
    // Frames per second, at least 1. A period of 4000 gives 25, a period over 100000 gives 0 and
    // is raised to 1, and a zero period counts as 100000.
    const uint32_t perSecond =
        std::max<uint32_t>(k->FramePeriod ? 100000 / k->FramePeriod : 100000, 1);

    // The tables and the tree block must fit the file; nothing past this is trusted.
    const uint64_t entries = uint64_t(k->Frames) + (k->HeaderFlags & KORVA_RING_FRAME);
    if (k->Frames == 0) return Fail(k, "Video has no frames\r\n", callerMemory, callerHandle);
    // One entry per frame, plus the ring frame when the header sets that bit. It is computed in 64
    // bits so that 0xFFFFFFFF frames cannot wrap. Each entry costs 5 bytes, a 32-bit size and a
    // type byte. Passing this check also ensures that DataStart minus the start position never
    // exceeds FileBytes.
    if (kHeaderBytes + 5 * entries + k->TreeBlockSize > k->FileBytes)
        return Fail(k, "Frame tables run past the end of the file\r\n", callerMemory, callerHandle);
    k->TableEntries = uint32_t(entries);
    const uint32_t n = k->TableEntries;

    // One block holds the n sizes, then the n type bytes, then 4 spare bytes.
    auto* tables = static_cast<uint8_t*>(RecordAlloc(k, 5 * n + 4));
    if (!tables) return Fail(k, "Couldn't allocate track table\r\n", callerMemory, callerHandle);
    k->FrameSizes = reinterpret_cast<uint32_t*>(tables);
    k->FrameTypes = tables + 4 * n;
    if (Read(k, tables, 4 * n) < 4 * n || Read(k, k->FrameTypes, n) < n)
        return Fail(k, "Frame tables run past the end of the file\r\n", callerMemory, callerHandle);
    // Converts the raw sizes in place; each entry is read before its own slot is written.
    for (uint32_t i = 0; i < n; ++i) k->FrameSizes[i] = Load32(tables + 4 * i);
    k->FilePosition += 5 * n;

    const uint32_t treeSizes[4] = {k->PatternTreeSize, k->ColourTreeSize, k->FullTreeSize,
                                   k->TypeTreeSize};
    k->Trees = AllocateTrees(k, treeSizes);
    if (!k->Trees) return Fail(k, nullptr, callerMemory, callerHandle);

    // The tree block is read at offset 4096 of the work buffer. The buffer is therefore 4096 plus
    // the block, rounded up to 4 bytes, and at least 8192: a block of 5000 bytes gives 9096.
    const uint32_t workBytes = std::max<uint32_t>((k->TreeBlockSize + 4099) & ~3u, 8192);
    auto* work = static_cast<uint8_t*>(RecordAlloc(k, workBytes));
    if (!work) return Fail(k, "Couldn't allocate input buffer\r\n", callerMemory, callerHandle);
    const bool treesRead = Read(k, work + 4096, k->TreeBlockSize) == k->TreeBlockSize &&
                           BuildTrees(k->Trees, work + 4096, k->TreeBlockSize);
    // Released before the result is checked, so the success and failure paths both give it back.
    RecordFree(k, work, workBytes);
    if (!treesRead) return Fail(k, "Bad Huffman trees\r\n", callerMemory, callerHandle);
    // DataStart becomes the start position plus header, tables and tree block: the absolute offset
    // of the frame data, which the seek below uses.
    k->FilePosition += k->TreeBlockSize + kHeaderBytes;
    k->DataStart = k->FilePosition;
    k->ReadFailed = 0;

    // Size statistics. A frame larger than all the data left is corrupt, not truncated.
    const uint64_t available = k->FileBytes - (k->DataStart - uint64_t(startPosition));
    // available is the number of bytes from the frame data to the end of the file.
    uint64_t total = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t size = k->FrameSizes[i];
        if (size > available)
            return Fail(k, "Frame size runs past the end of the file\r\n", callerMemory,
                        callerHandle);
        total += size;
        k->LargestFrameSize = std::max(k->LargestFrameSize, size);
    }
    k->FrameDataBytes = total;
    // n is at least 1, so the division is defined.
    k->AverageFrameSize = uint32_t(total / n);
    FindPeakSecond(k, perSecond, total);

    // Buffering: the read-ahead ring holds about a second of the file's worst part;
    // a file that barely exceeds the ring is simply preloaded.
    if (!(flags & KORVA_OPEN_PRELOAD)) {
        uint64_t e = extraBuffer;
        // Chosen size: the peak second's bytes, or 12288 when the period is 0, capped at a quarter
        // of all frame data but never under 12288.
        if (extraBuffer == 0xFFFFFFFFu)
            e = std::max<uint64_t>(
                12288, std::min<uint64_t>(k->FramePeriod ? k->PeakSecondBytes : 12288, total / 4));
        e = std::min<uint64_t>(e, std::max<uint64_t>(available, 8192)); // no ring beyond the file
        // Rounded up to a whole block and never under 8192. Streaming is kept only when 80 percent
        // of the frame data exceeds the ring. For example, 10000 bytes of data get a ring of at
        // least 8192 bytes, 8000 does not exceed it, and the file is preloaded instead.
        e = std::max<uint64_t>((e + kBlockBytes - 1) & ~uint64_t(kBlockBytes - 1), 8192);
        if (total * 4 / 5 > e) {
            k->ExtraBufferSize = uint32_t(e);
            // When streaming, the read buffer only has to hold the largest single frame.
            k->ReadBufferSize = k->LargestFrameSize;
        } else {
            flags |= KORVA_OPEN_PRELOAD;
        }
    }
    // Preloading holds all the frame data, but never more than the file has after DataStart.
    if (flags & KORVA_OPEN_PRELOAD) k->ReadBufferSize = uint32_t(std::min(total, available));
    k->ReadBuffer = static_cast<uint8_t*>(RecordAlloc(k, k->ReadBufferSize + kSpareBytes));
    if (!k->ReadBuffer) {
        k->ReadBufferSize = 0;
        return Fail(k, "Couldn't allocate I/O buffer\r\n", callerMemory, callerHandle);
    }
    std::memset(k->ReadBuffer, 0, k->ReadBufferSize + kSpareBytes);
    if (k->ExtraBufferSize) {
        // The ring gets one block beyond ExtraWrap. ExtraRead equal to ExtraWrite marks it empty.
        k->ExtraStart = static_cast<uint8_t*>(RecordAlloc(k, k->ExtraBufferSize + kBlockBytes));
        if (!k->ExtraStart) {
            k->ExtraBufferSize = 0;
            return Fail(k, nullptr, callerMemory, callerHandle);
        }
        k->ExtraRead = k->ExtraWrite = k->ExtraStart;
        k->ExtraWrap = k->ExtraStart + k->ExtraBufferSize;
    }

    // DataStart is absolute, so for a caller's descriptor it already includes the starting offset.
    if (platform::FileSeek(fd, int64_t(k->DataStart), platform::SeekFrom::Start) < 0)
        return Fail(k, "Couldn't open the Korvane file\r\n", callerMemory, callerHandle);
    if (flags & KORVA_OPEN_PRELOAD) {
        Read(k, k->ReadBuffer, k->ReadBufferSize);
        k->ReadFailed = 0; // a truncated file fails at its first missing frame
        if (!callerHandle) platform::FileClose(fd);
        // -1 lets KorvaClose see that no descriptor is open any more.
        k->FileHandle = -1;
        k->FrameData = k->ReadBuffer;
        ReadFrame(k);
    } else {
        // Later file reads all start on block boundaries.
        if (const uint32_t misalign = uint32_t(k->DataStart % kBlockBytes)) {
            // Reads up to the next block boundary into the ring. With DataStart 100 bytes past a
            // boundary, a block minus 100 bytes is read, so every later file read starts aligned.
            const uint32_t got =
                uint32_t(platform::FileRead(fd, k->ExtraStart, kBlockBytes - misalign));
            k->ExtraHeld = got;
            k->ExtraWrite = k->ExtraStart + got;
            k->ReadBytes += got;
        }
        ReadFrame(k);
    }

    k->PaletteFrame = -1;
    SetUpFrame(k);

    k->PrimaryTrack = -1;
    // The mask clears the seven track bits and both height-mode bits. Each is set again below only
    // if its track opens or its mode is in effect.
    k->Flags = flags & 0xFFC01FFFu;
    for (int t = 0; t < 7; ++t) {
        if ((flags & (KORVA_OPEN_TRACK0 << t)) && OpenAudioTrack(k, t))
            k->Flags |= KORVA_OPEN_TRACK0 << t;
    }
    k->NextFrameTime = 0xFFFFFFFFu;
    // Runs background steps until one reports no progress, so the ring is full before open
    // returns.
    if (flags & KORVA_OPEN_FILL_AHEAD)
        while (BackgroundStep(k) > 0) {
        }

    // The two height bits form one field: interlaced, doubled, both for plain height, or neither
    // to keep what the header says.
    switch (flags & KORVA_OPEN_PLAIN_HEIGHT) {
    case KORVA_OPEN_INTERLACED:
        k->HeaderFlags =
            (k->HeaderFlags | KORVA_HEADER_INTERLACED) & ~uint32_t(KORVA_HEADER_DOUBLED);
        break;
    case KORVA_OPEN_DOUBLED:
        k->HeaderFlags =
            (k->HeaderFlags | KORVA_HEADER_DOUBLED) & ~uint32_t(KORVA_HEADER_INTERLACED);
        break;
    case KORVA_OPEN_PLAIN_HEIGHT:
        k->HeaderFlags &= ~uint32_t(KORVA_HEADER_INTERLACED | KORVA_HEADER_DOUBLED);
        break;
    }
    // A header with both bits set selects neither mode, and Height stays as read.
    const uint32_t mode = k->HeaderFlags & 6;
    if (mode == KORVA_HEADER_INTERLACED) k->Flags |= KORVA_OPEN_INTERLACED;
    if (mode == KORVA_HEADER_DOUBLED) k->Flags |= KORVA_OPEN_DOUBLED;
    if (mode == KORVA_HEADER_INTERLACED || mode == KORVA_HEADER_DOUBLED) k->Height *= 2;

    k->OpenTime = platform::Milliseconds() - startTime;
    // Background reads done during open are folded into the foreground totals. OpenReadTime
    // records the result so that the summary reports playback reads only.
    k->ReadTime += k->BackgroundTime;
    k->ReadBytes += k->BackgroundBytes;
    k->BackgroundTime = 0;
    k->OpenReadTime = k->ReadTime;
    DebugWithNumber("KorvaOpen returned: ", reinterpret_cast<uintptr_t>(k));
    return k;
}

extern "C" void KorvaClose(Korva* k) {
    if (!k) return;
    DebugWithNumber("KorvaClose: ", reinterpret_cast<uintptr_t>(k));
    // Audio is closed first, then the descriptor unless the caller owns it, then the output and
    // the buffers.
    CloseAudioTracks(k);
    if (k->FileHandle != -1 && !(k->Flags & KORVA_OPEN_HANDLE)) platform::FileClose(k->FileHandle);
    k->FileHandle = -1;
    KorvaSetOutput(k, 0, 0, 0, 0, nullptr, 0);
    FreeBuffers(k);
    // Read before the memset below clears Flags.
    const bool callerMemory = k->Flags & KORVA_OPEN_CALLER_MEMORY;
    std::memset(k, 0, sizeof *k);
    if (!callerMemory) KorvaFree(k);
}

extern "C" void KorvaGetSummary(Korva* k, KorvaSummary* s) {
    if (!k || !s) return;
    CloseRunningIntervals(k);
    const uint32_t now = platform::Milliseconds();
    // Unsigned subtraction still gives the right span after the millisecond clock wraps.
    s->TotalTime = now - k->PlaybackStart;
    s->FramePeriod = k->FramePeriod;
    s->OpenTime = k->OpenTime;
    s->FramesPlayed = k->FramesDecoded;
    s->FramesSkipped = k->FramesSkipped;
    s->SoundSkips = SoundSkips(k);
    s->BlitTime = k->BlitTime;
    s->ReadTime = k->ReadTime - k->OpenReadTime;
    s->DecodeTime = k->DecodeTime;
    s->BackgroundTime = k->BackgroundTime;
    // Bytes per second over all reads: 2,000,000 bytes in 500 ms give 4,000,000.
    const uint32_t time = k->ReadTime + k->BackgroundTime;
    s->DeviceSpeed =
        time ? uint32_t((uint64_t(k->ReadBytes) + k->BackgroundBytes) * 1000 / time) : 0;
    // A stored time of 0 is reported as 1000.
    s->SlowestFrameTime = k->SlowestFrameTime ? k->SlowestFrameTime : 1000;
    s->SecondSlowestTime = k->SecondSlowestTime ? k->SecondSlowestTime : 1000;
    // Frame indices are reported one-based.
    s->SlowestFrame = k->SlowestFrame + 1;
    s->SecondSlowestFrame = k->SecondSlowestFrame + 1;
    s->AverageFrameSize = k->AverageFrameSize;
    s->PeakMemory = k->PeakMemory;
    s->ExtraBufferSize = k->ExtraBufferSize;
    s->PeakBufferFill = k->PeakBufferFill;
}
