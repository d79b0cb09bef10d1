/* Korvane video decoding library: the Korva record and its public operations. */
#ifndef KORVA_H
#define KORVA_H

#include <stdint.h>

#include "platform/memory.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Open flags (second argument of KorvaOpen). */
enum {
    KORVA_OPEN_PAN_CONTROL = 0x20,
    KORVA_OPEN_VOLUME_CONTROL = 0x40,
    KORVA_OPEN_FRAME_RATE = 0x80,      /* use the rate set with KorvaSetFrameRate */
    KORVA_OPEN_FILL_AHEAD = 0x100,     /* fill the read-ahead ring before returning */
    KORVA_OPEN_PRELOAD = 0x200,        /* read all frame data at open, close the file */
    KORVA_OPEN_NEVER_DROP = 0x400,     /* write late frames anyway */
    KORVA_OPEN_SIMULATE_SPEED = 0x800, /* pace reads at the KorvaSetReadSpeed rate */
    KORVA_OPEN_HANDLE = 0x1000,        /* first argument points at an open descriptor */
    KORVA_OPEN_TRACK0 = 0x2000,        /* track t is KORVA_OPEN_TRACK0 << t */
    KORVA_OPEN_ALL_TRACKS = 0xFE000,
    KORVA_OPEN_INTERLACED = 0x100000,
    KORVA_OPEN_DOUBLED = 0x200000,
    KORVA_OPEN_PLAIN_HEIGHT = 0x300000,
    KORVA_OPEN_CALLER_MEMORY = 0x2000000 /* first argument is the record's memory */
};

/* HeaderFlags bits. */
enum { KORVA_RING_FRAME = 1, KORVA_HEADER_INTERLACED = 2, KORVA_HEADER_DOUBLED = 4 };

/* KorvaSetOutput format bits. */
enum { KORVA_OUTPUT_BOTTOM_UP = 1, KORVA_OUTPUT_16BIT_MASK = 0xC0000000u };

struct KorvaTrees;
struct KorvaOutput;
struct KorvaTrack;

/* One open video. Callers read the public fields and never write any field. */
typedef struct Korva {
    /* The 104-byte file header as read. */
    uint8_t Magic[4];
    uint32_t Width;
    uint32_t Height; /* doubled by open when the interlaced or doubled mode is in effect */
    uint32_t Frames;
    int32_t FrameTiming;
    uint32_t HeaderFlags;
    uint32_t AudioChunkMax[7];
    uint32_t TreeBlockSize;
    uint32_t PatternTreeSize;
    uint32_t ColourTreeSize;
    uint32_t FullTreeSize;
    uint32_t TypeTreeSize;
    uint32_t AudioFormat[7];
    uint32_t Reserved;

    uint32_t PaletteChanged;
    uint8_t Palette[768];
    uint32_t CurrentFrame;
    uint32_t CurrentFrameSize;
    uint32_t PrefixBytes;
    uint32_t DirtyX, DirtyY, DirtyWidth, DirtyHeight;
    uint32_t Flags;
    uint32_t OutputX, OutputY;
    uint32_t LargestFrameSize;
    uint32_t PeakSecondBytes;
    uint32_t PeakSecondFrame;
    uint32_t ReadFailed;

    int32_t FileHandle;
    uint32_t ReadBufferSize;
    struct KorvaTrees* Trees;
    struct KorvaOutput* Output;
    uint32_t OutputSize;
    uint32_t ColourTableStale;
    uint16_t* ColourTable;
    uint64_t DataStart;
    uint8_t* ReadBuffer;
    uint8_t* FrameData;
    int32_t PaletteFrame;
    uint8_t* FrameTypes;
    uint32_t* FrameSizes;
    uint8_t* FrameStart;
    uint8_t* TrackChunks[7];
    uint8_t* VideoData;
    uint32_t RectState;
    uint32_t PendingStrip[4];
    uint32_t Behind;
    uint32_t NextFrameTime;
    uint32_t FramePeriod;
    struct KorvaTrack* Tracks[7];
    int32_t PrimaryTrack;
    uint32_t SyncPending;
    uint32_t SoundPaused;

    /* Read-ahead ring. */
    uint8_t* ExtraStart;
    uint8_t* ExtraWrap;
    uint8_t* ExtraRead;
    uint8_t* ExtraWrite;
    uint32_t ExtraHeld;
    uint32_t ExtraBufferSize;

    uint64_t FilePosition;
    uint32_t ReadBytes, ReadTime;
    uint32_t BackgroundBytes, BackgroundTime;
    uint32_t PeakBufferFill;
    uint32_t MemoryInUse;
    uint32_t FrameStartTime, DecodeStartTime, BlitStartTime;
    uint32_t PlaybackStart;
    uint32_t OpenTime, OpenReadTime;
    uint32_t FramesDecoded, FramesSkipped;
    uint32_t BlitTime, DecodeTime;
    uint32_t SlowestFrameTime, SecondSlowestTime, SlowestFrame, SecondSlowestFrame;
    uint32_t AverageFrameSize;
    uint32_t PeakMemory;
    uint32_t SimulatedSpeed;
    uint32_t PendingCount; /* in 32-bit words, 4 per rectangle */
    uint32_t PendingRects[16];
    uint32_t PauseFrame;

    /* Bookkeeping of this implementation. */
    uint32_t TableEntries;   /* N: Frames plus the ring frame */
    uint64_t FrameDataBytes; /* sum of all FrameSizes */
    uint64_t FileBytes;      /* bytes of the file from the header start */
    uint32_t BadFrames;      /* frames whose data was corrupt and stopped early */
} Korva;

/* Playback statistics, in this order. */
typedef struct KorvaSummary {
    uint32_t TotalTime;
    uint32_t FramePeriod;
    uint32_t OpenTime;
    uint32_t FramesPlayed;
    uint32_t FramesSkipped;
    uint32_t SoundSkips;
    uint32_t BlitTime;
    uint32_t ReadTime;
    uint32_t DecodeTime;
    uint32_t BackgroundTime;
    uint32_t DeviceSpeed;
    uint32_t SlowestFrameTime;
    uint32_t SecondSlowestTime;
    uint32_t SlowestFrame;
    uint32_t SecondSlowestFrame;
    uint32_t AverageFrameSize;
    uint32_t PeakMemory;
    uint32_t ExtraBufferSize;
    uint32_t PeakBufferFill;
} KorvaSummary;

/* source is, as the flags say: a file name (NUL-terminated), a pointer to an int
   descriptor positioned at the header (KORVA_OPEN_HANDLE), or the caller's record
   memory (KORVA_OPEN_CALLER_MEMORY) that begins with the name text or, with
   KORVA_OPEN_HANDLE, with the 32-bit descriptor. extraBuffer 0xFFFFFFFF lets open
   choose the read-ahead size. */
Korva* KorvaOpen(const void* source, uint32_t flags, uint32_t extraBuffer);
void KorvaClose(Korva* k);
void KorvaGetSummary(Korva* k, KorvaSummary* out);
void KorvaSetFrameRate(int32_t v);
void KorvaSetReadSpeed(uint32_t bytesPerSecond);

/* Returns 1 when the output was set (or released with a null buffer), 0 when the
   frame would not fit the buffer: the record is then left without output. */
uint32_t KorvaSetOutput(Korva* k, uint32_t x, uint32_t y, uint32_t pitch, uint32_t bufferHeight,
                        void* buffer, uint32_t format);
uint32_t KorvaNextDirtyRect(Korva* k, uint32_t mode);

uint32_t KorvaDecodeFrame(Korva* k);
void KorvaAdvanceFrame(Korva* k);
void KorvaSeekFrame(Korva* k, uint32_t frame);
uint32_t KorvaMustWait(Korva* k);
/* Milliseconds until KorvaMustWait would next let the frame go (0: now), rounded up, from
   the same clock it reads: for a caller that sleeps rather than asks again at once. */
uint32_t KorvaTimeToNextFrame(Korva* k);
/* On a sound device that keeps its own time, a frame is released before its sound is heard
   (its sound has to be queued ahead). Milliseconds to wait after KorvaDecodeFrame before
   showing the frame, so that it appears as its sound is heard; 0 without such a device,
   without sound or when paused. Never most of a frame period: the next frame stays on time. */
uint32_t KorvaTimeToHeard(Korva* k);
/* Milliseconds until the sound already decoded has been heard to its end: a caller about
   to close the record waits this long so as not to cut it. 0 without such a device. */
uint32_t KorvaSoundTimeLeft(Korva* k);
void KorvaSoundService(void);

void KorvaColorRemap(Korva* k, const void* palette, uint32_t count, uint32_t layout);

#ifdef __cplusplus
}
#endif

#endif
