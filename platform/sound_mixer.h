// The mixer behind the sound output: channels that each convert their own PCM format and
// rate to int16 stereo at the output rate, summed with clipping. An output device (SDL's
// audio thread or the headless clock) pulls mixed frames; the back ends feed channels from
// the main thread and from their timer thread. Every call is thread-safe.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/resampler.h"
#include "platform/sound_output.h"

namespace korva::platform {

class SoundMixer {
  public:
    // Rates outside this range are refused, for channels and for the output: beyond it the
    // converter either fails or would turn a handful of input frames into megabytes.
    static constexpr uint32_t kMinRate = 1000;
    static constexpr uint32_t kMaxRate = 384000;
    static constexpr size_t kMaxChannels = 256;     // 32 videos of 7 tracks, and room to spare
    static constexpr size_t kMaxQueuedBuffers = 64; // per wave channel
    static constexpr uint32_t kMaxLoopBytes = 64u << 20;
    static constexpr uint32_t kBlockFrames = 1024; // frames mixed in one go

    explicit SoundMixer(uint32_t outputRate = 44100);
    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // Closes every channel and starts counting again at `outputRate`; false for a rate
    // outside the range (nothing changes then).
    bool Restart(uint32_t outputRate);
    uint32_t OutputRate() const;

    // The channel operations of sound_output.h; ids are never reused.
    int OpenWave(const PcmFormat& format);
    bool WriteWave(int channel, WaveBuffer* buffer);
    void ResetWave(int channel);
    int OpenLoop(const PcmFormat& format, uint32_t bytes);
    void WriteLoop(int channel, uint32_t offset, const uint8_t* data, uint32_t length);
    void PlayLoop(int channel);
    void StopLoop(int channel);
    void SetLoopPosition(int channel, uint32_t offset);
    uint32_t LoopCursor(int channel);
    void Close(int channel); // either kind; queued wave buffers are marked done
    void CloseAll();

    // Writes `frames` interleaved stereo frames (2 x frames samples).
    void Mix(int16_t* out, uint32_t frames);
    // Counts `frames` of silence as mixed, without mixing, when no channel has anything to
    // play; false (and nothing counted) otherwise.
    bool SkipIfSilent(uint64_t frames);
    uint64_t FramesMixed() const { return framesMixed_.load(std::memory_order_relaxed); }

    // A device with a clock of its own (a sound card) pulls `bufferFrames` at a time and
    // plays each pull after the one before it; the heard position below follows it. 0: the
    // device has no clock of its own (headless), and nothing is heard by this measure.
    void SetDeviceBuffer(uint32_t bufferFrames);
    uint32_t DeviceBuffer() const;
    // Bytes of a wave channel's own sound heard so far, since it opened or was last reset:
    // from the frames the device has pulled, less its buffer (one pull), moving on with the
    // time since that pull. Only what was mixed counts, so it stops where sound ran out.
    uint64_t WaveHeardBytes(int channel);
    // Output frames heard so far by the same measure, all channels together.
    uint64_t HeardFrames();
    // Times a wave channel ran out of sound while playing and then got more: a gap a
    // listener heard while sound was due.
    uint32_t WaveUnderruns(int channel);

  private:
    struct Channel;
    int Open(const PcmFormat& format, bool loop, uint32_t bytes);
    Channel* Find(int id, bool loop);
    void MixBlock(int16_t* out, uint32_t frames);
    uint64_t IntoLastPull() const; // with the mutex held

    mutable std::mutex mutex_;
    uint32_t outputRate_;
    int lastId_ = 0;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::atomic<uint64_t> framesMixed_{0};
    // The device's last pull, for the heard position.
    uint32_t deviceBuffer_ = 0;
    uint64_t pullStart_ = 0; // frames mixed before the last pull
    uint32_t pullFrames_ = 0;
    std::chrono::steady_clock::time_point pullTime_{};
    // Scratch for one block, kept here so that mixing never allocates.
    std::array<int32_t, 2 * kBlockFrames> sum_{};
    std::array<int16_t, 2 * kBlockFrames> converted_{};
};

} // namespace korva::platform
