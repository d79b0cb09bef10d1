// Sound output: one output per process feeding a small mixer of our own. Channels come in
// two kinds, each converting its own format and rate to the output's:
// - wave channels play buffers handed to them in order and mark each one done once the
//   mixer has taken all its bytes;
// - loop channels own a looping buffer whose play cursor advances as the mixer reads it.
// Two outputs drive the mixer: an SDL audio device, or a headless one paced by the
// platform clock (real or virtual) that can also write everything it plays to a WAV file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korva::platform {

// PCM as the tracks hold it: 8-bit unsigned or 16-bit signed little-endian, channels
// interleaved, first channel first.
struct PcmFormat {
    uint32_t rate = 0;
    uint8_t channels = 1;
    uint8_t bits = 8;
};

enum class SoundOutputKind { None, Sdl, Headless };

struct SoundOutputOptions {
    bool forceHeadless = false; // also forced by the environment variable KORVANE_HEADLESS=1
    uint32_t rate = 44100;      // output rate
    std::string wavPath;        // headless: write everything played here ("" = don't)
    bool stalled = false;       // headless: a device that accepts data but never plays it
};

// Starts the output once per process (later calls return the kind already running).
// SDL is tried first unless headless is forced; without a usable SDL audio device the
// headless output runs instead, with one line on stderr saying so.
SoundOutputKind SoundOutputStart(const SoundOutputOptions& options = {});
SoundOutputKind SoundOutputKindRunning();
// Stops the output, closes every channel and finishes the WAV file.
void SoundOutputStop();

// A buffer handed to a wave channel. `done` turns true once the mixer has taken every
// byte (or the channel was reset or closed); the bytes must stay valid until then.
struct WaveBuffer {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    std::atomic<bool> done{true};
};

// Channels are numbered from 1 and never reused; 0 means failure: no output running, a rate
// outside 1000..384000 Hz, channels other than 1 or 2, bits other than 8 or 16.
int WaveOpen(const PcmFormat& format);
// Queues the buffer after those already queued; false for a closed channel, an empty
// buffer, or 64 buffers already waiting.
bool WaveWrite(int channel, WaveBuffer* buffer);
// Drops every queued buffer (marking them done) and the conversion's pending samples.
void WaveReset(int channel);
void WaveClose(int channel);

// A looping buffer of `bytes` bytes, silent and stopped at first; 0 for fewer bytes than
// one frame or more than 64 MiB.
int LoopOpen(const PcmFormat& format, uint32_t bytes);
// Copies bytes into the buffer at offset, wrapping at its end.
void LoopWrite(int channel, uint32_t offset, const uint8_t* data, uint32_t length);
void LoopPlay(int channel); // plays on from the current position, looping
void LoopStop(int channel); // stops where it is
void LoopSetPosition(int channel, uint32_t offset);
// Offset the mixer reads next. A channel at another rate than the output's is read ahead
// of what is heard by its converter's window (up to about 1024 of its frames); so are wave
// buffers, which are done as soon as their last byte has gone into the converter.
uint32_t LoopPlayCursor(int channel);
void LoopClose(int channel);

// A device with a clock of its own (SDL's) plays what the mixer takes later than it is
// taken. These follow that clock; on the headless output, whose clock is the platform's,
// WaveHeardBytes is 0 and SoundOutputLeadFrames is 0.
// Bytes of the channel's sound heard since it opened or was last reset.
uint64_t WaveHeardBytes(int channel);
// Output frames heard since the output started, all channels together.
uint64_t SoundOutputFramesHeard();
// Times the channel ran out of sound while playing and then got more (gaps heard).
uint32_t WaveUnderruns(int channel);
// Output frames a channel must hold beyond what is heard so that the device never runs out
// between two feeds: two of the device's pulls and a margin for the feeder's own delays.
uint32_t SoundOutputLeadFrames();

// Frames per second of the running output (0 when none runs).
uint32_t SoundOutputRate();

// Output frames (int16 stereo, 4 bytes each) mixed since the output started, silence
// included, for tests and statistics.
uint64_t SoundOutputFramesMixed();

} // namespace korva::platform
