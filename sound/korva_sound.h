/* Sound tracks of open videos and the sound back ends that play them. */
#ifndef KORVA_SOUND_H
#define KORVA_SOUND_H

#include <stdint.h>

#include "decoder/korva.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One open audio track: a ring the decoder fills frame by frame and a back end drains. */
typedef struct KorvaTrack {
    uint8_t* RingStart;
    uint8_t* RingEnd;
    uint8_t* ReadPtr;
    uint8_t* WritePtr;
    uint32_t Queued; /* bytes written and not yet taken; changed atomically */
    uint32_t BytesPerSecond;
    uint32_t RingSize;
    uint32_t FrameBytes1024; /* sound bytes per frame x 1024 */
    uint32_t ClockAdvance;   /* x 1024, from ClockBase: where the current frame may show */
    uint32_t ClockBase;      /* bytes moved out of the two clocks */
    uint32_t ClockDue;       /* x 1024, from ClockBase: after this the frame is late */
    uint32_t BytesWritten;   /* samples and silence fed so far */
    uint32_t RingOverflows;
    uint32_t SilenceFills; /* silence inserted after the output ran dry: "sound skips" */
    uint32_t ChunkMax;
    struct KorvaTrack* Next;
    int32_t WaveOutHandle; /* waveOut: the wave channel, 0 when closed */
    uint32_t OutputBufferSize;
    uint32_t SampleRate;
    uint32_t NoChunk;
    uint32_t Is16Bit;
    uint32_t IsStereo;
    uint32_t RanDry; /* set by the back end when everything queued was played */
    uint32_t RanDrySeen;

    /* waveOut back end */
    uint32_t BytesPlayed;
    void* WaveHeaders;
    void* SecondHeader;
    uint32_t GroupStartTime;
    uint32_t GroupDuration;
    uint32_t GroupBytes;

    /* DirectSound back end */
    int32_t SoundBuffer; /* the loop channel, 0 when released */
    uint32_t WriteOffset;
    uint32_t Stopped;
    uint32_t BytesSent;
    uint32_t Free;
    uint32_t LastPlayCursor;
    int32_t DataEnd;
    uint32_t SilenceEnd;
    uint32_t LastRawPosition;
    uint32_t LastRawTime;
    uint32_t LastReported;
    uint32_t BufferFlags;

    /* Bookkeeping of this implementation. */
    uint32_t TrackNumber; /* 0 to 6 */
    void* BackEndData;
} KorvaTrack;

/* on = 0 pauses, anything else resumes every track of the video. */
uint32_t KorvaSetSound(Korva* k, uint32_t on);
/* Chooses the looping-buffer back end before the first track opens. The argument is an
   output object to use, or null to let the library make its own. */
uint32_t KorvaSoundUseDirectSound(void* soundObject);
void KorvaSoundSetWindow(void* window);

#ifdef __cplusplus
}
#endif

#endif
