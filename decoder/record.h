// Helpers shared by the decoder's files: memory accounting, debug texts, constants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder/korva.h"

namespace korva {

inline constexpr uint32_t kHeaderBytes = 104;
inline constexpr uint32_t kSpareBytes = 8; // bit readers may fetch this far past frame data
inline constexpr uint32_t kBlockBytes = 4096;

// Blocks of a record are counted in MemoryInUse and PeakMemory.
void* RecordAlloc(Korva* k, uint32_t bytes);
void RecordFree(Korva* k, void* block, uint32_t bytes);

// The debug switch is read once by the first open; texts go out only while it is on.
void ReadDebugSwitch();
bool DebugOn();
void Debug(const char* text);
void DebugWithNumber(const char* text, uint64_t number);

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // the file is little-endian, like the machines we build for
}

// Sound seam: the audio decoder and the sound back end plug in here.
void SoundServiceIfOpen();
bool OpenAudioTrack(Korva* k, int track);
void CloseAudioTracks(Korva* k);
void FeedFrameSound(Korva* k);
void RestartTracks(Korva* k);
uint32_t PlayedBytes(Korva* k, int track);
// 1 when the current frame is due later than the primary track's sound position.
uint32_t LateAgainstSound(Korva* k);
// KorvaMustWait's answer for a record with a primary track.
uint32_t WaitForSound(Korva* k);
// Milliseconds of sound still to play before WaitForSound lets the frame go.
uint32_t TimeToSound(Korva* k);
// KorvaTimeToHeard and KorvaSoundTimeLeft.
uint32_t TimeToHeard(Korva* k);
uint32_t SoundTimeLeft(Korva* k);
uint32_t SoundSkips(const Korva* k);

// Stream reading.
uint32_t Read(Korva* k, uint8_t* destination, uint32_t n);
uint32_t BackgroundStep(Korva* k);
void ReadFrame(Korva* k);
void PositionAtFrame(Korva* k);

// Frame set-up: runs whenever the current frame changes.
void SetUpFrame(Korva* k);
void CloseRunningIntervals(Korva* k);
void ApplyPaletteChunk(Korva* k, const uint8_t* chunk, const uint8_t* end);

// Video of the current frame into the output.
void DecodeFrameVideo(Korva* k);

} // namespace korva
