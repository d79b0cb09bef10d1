// The process's one sound output: the mixer, and the device that plays it.
#include "platform/sound_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/headless/sound_device.h"
#include "platform/sdl/sound_device.h"
#include "platform/sound_mixer.h"

namespace korva::platform {
namespace {

// `lifecycle` keeps start, stop and channel opening from running at once. Writes, resets, closes
// and queries do not take it; they rely on the mixer's own mutex. `kind` is atomic so that those
// callers can read it without the lock.
struct Output {
    std::mutex lifecycle; // start, stop, open and close
    SoundMixer mixer;
    std::unique_ptr<SoundDevice> device; // after the mixer: destroyed, and silent, first
    std::atomic<SoundOutputKind> kind{SoundOutputKind::None};
};

// Built on first use; at process exit its members are destroyed in reverse order, so the device
// stops pulling before the mixer goes.
Output& TheOutput() {
    static Output output;
    return output;
}

// Any non-empty value other than "0" forces headless: "1" and "yes" do, while "" and "0" do not.
bool HeadlessForcedByEnvironment() {
    const char* value = std::getenv("KORVANE_HEADLESS");
    return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace

SoundOutputKind SoundOutputStart(const SoundOutputOptions& options) {
    Output& output = TheOutput();
    std::lock_guard lock(output.lifecycle);
    // A running output is returned as it is; the new options are not applied.
    if (output.kind != SoundOutputKind::None) return output.kind;
    // Restart closes every channel and zeroes the counters before any device pulls. A rate outside
    // the mixer's range returns None with no device opened.
    if (!output.mixer.Restart(options.rate)) return SoundOutputKind::None;

    if (!options.forceHeadless && !HeadlessForcedByEnvironment()) {
        std::string error;
        output.device = OpenSdlSoundDevice(output.mixer, error);
        if (output.device) return output.kind = SoundOutputKind::Sdl;
        std::fprintf(stderr, "korvane: no sound device (%s); sound goes to the headless output\n",
                     error.c_str());
    }
    output.device = OpenHeadlessSoundDevice(output.mixer, options.wavPath, options.stalled);
    // If the headless device fails too, kind stays None even though the mixer was already
    // restarted.
    if (!output.device) return SoundOutputKind::None;
    return output.kind = SoundOutputKind::Headless;
}

SoundOutputKind SoundOutputKindRunning() {
    return TheOutput().kind;
}

// The device is destroyed first so that no pull runs while the channels close. A device buffer of
// 0 makes the heard-position measures return 0 from then on.
void SoundOutputStop() {
    Output& output = TheOutput();
    std::lock_guard lock(output.lifecycle);
    output.device.reset();
    output.mixer.SetDeviceBuffer(0);
    output.mixer.CloseAll();
    output.kind = SoundOutputKind::None;
}

uint32_t SoundOutputRate() {
    Output& output = TheOutput();
    return output.kind == SoundOutputKind::None ? 0 : output.mixer.OutputRate();
}

uint64_t SoundOutputFramesMixed() {
    return TheOutput().mixer.FramesMixed();
}

uint64_t WaveHeardBytes(int channel) {
    return TheOutput().mixer.WaveHeardBytes(channel);
}

uint64_t SoundOutputFramesHeard() {
    return TheOutput().mixer.HeardFrames();
}

uint32_t WaveUnderruns(int channel) {
    return TheOutput().mixer.WaveUnderruns(channel);
}

// Example: with a 1024-frame device buffer at 44100 Hz this gives 2 × 1024 + 44100 × 30 / 1000 =
// 2048 + 1323 = 3371 frames. The headless output has a buffer of 0 and gives 0.
uint32_t SoundOutputLeadFrames() {
    const SoundMixer& mixer = TheOutput().mixer;
    const uint32_t buffer = mixer.DeviceBuffer();
    if (buffer == 0) return 0;
    // The feeder wakes late by its sleep's overshoot and spends a frame's decoding.
    constexpr uint32_t kFeederMarginMs = 30;
    return 2 * buffer + mixer.OutputRate() * kFeederMarginMs / 1000;
}

// Opening holds the lifecycle lock so that a channel cannot be opened while the output starts or
// stops, and 0 comes back when none runs.
int WaveOpen(const PcmFormat& format) {
    Output& output = TheOutput();
    std::lock_guard lock(output.lifecycle);
    if (output.kind == SoundOutputKind::None) return 0;
    return output.mixer.OpenWave(format);
}

// Ids from a stopped output were closed by CloseAll, so the mixer finds no channel for them and
// returns false.
bool WaveWrite(int channel, WaveBuffer* buffer) {
    return TheOutput().mixer.WriteWave(channel, buffer);
}

void WaveReset(int channel) {
    TheOutput().mixer.ResetWave(channel);
}

void WaveClose(int channel) {
    TheOutput().mixer.Close(channel);
}

int LoopOpen(const PcmFormat& format, uint32_t bytes) {
    Output& output = TheOutput();
    std::lock_guard lock(output.lifecycle);
    if (output.kind == SoundOutputKind::None) return 0;
    return output.mixer.OpenLoop(format, bytes);
}

void LoopWrite(int channel, uint32_t offset, const uint8_t* data, uint32_t length) {
    TheOutput().mixer.WriteLoop(channel, offset, data, length);
}

void LoopPlay(int channel) {
    TheOutput().mixer.PlayLoop(channel);
}

void LoopStop(int channel) {
    TheOutput().mixer.StopLoop(channel);
}

void LoopSetPosition(int channel, uint32_t offset) {
    TheOutput().mixer.SetLoopPosition(channel, offset);
}

uint32_t LoopPlayCursor(int channel) {
    return TheOutput().mixer.LoopCursor(channel);
}

// Close finds the channel by id alone, so either LoopClose or WaveClose closes a channel of either
// kind.
void LoopClose(int channel) {
    TheOutput().mixer.Close(channel);
}

} // namespace korva::platform
