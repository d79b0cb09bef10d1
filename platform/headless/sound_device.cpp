#include "platform/headless/sound_device.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/clock.h"
#include "platform/headless/wav_file.h"

namespace korva::platform {
namespace {

constexpr auto kRealClockTick = std::chrono::milliseconds(5);
// While nothing plays, the device only counts time: it looks less often, so that a paused
// or idle program lets the machine sleep. Like a real device's buffer, no longer than this.
constexpr auto kSilentTick = std::chrono::milliseconds(25);

class HeadlessSoundDevice final : public SoundDevice {
  public:
    HeadlessSoundDevice(SoundMixer& mixer, std::unique_ptr<WavFile> wav, bool stalled)
        : mixer_(mixer), rate_(mixer.OutputRate()), wav_(std::move(wav)) {
        if (stalled) return;
        listener_ = AddVirtualClockListener([this](uint32_t ms) { Elapse(ms); });
        pacer_ = std::jthread([this](std::stop_token stop) { PaceRealClock(stop); });
    }

    ~HeadlessSoundDevice() override {
        if (listener_ != 0) RemoveVirtualClockListener(listener_);
        if (pacer_.joinable()) {
            pacer_.request_stop();
            pacer_.join();
        }
    }

    HeadlessSoundDevice(const HeadlessSoundDevice&) = delete;
    HeadlessSoundDevice& operator=(const HeadlessSoundDevice&) = delete;

  private:
    // The virtual clock moved by `ms`; the fraction of a frame left over is carried, so
    // that any run of moves plays exactly rate x total / 1000 frames.
    void Elapse(uint32_t ms) {
        std::lock_guard lock(mutex_);
        const uint64_t scaled = uint64_t(ms) * rate_ + virtualRemainder_;
        virtualRemainder_ = uint32_t(scaled % 1000);
        Play(scaled / 1000);
    }

    void PaceRealClock(std::stop_token stop) {
        using namespace std::chrono;
        std::mutex waitMutex;
        std::condition_variable_any wake;
        std::unique_lock waitLock(waitMutex);
        auto base = steady_clock::now();
        uint64_t played = 0;
        bool counting = !ClockIsVirtual();
        auto tick = kRealClockTick;
        while (!stop.stop_requested()) {
            wake.wait_for(waitLock, stop, tick, [] { return false; });
            if (stop.stop_requested()) break;
            // Under the virtual clock the clock's listener plays; real time starts over
            // when the real clock comes back.
            if (ClockIsVirtual()) {
                counting = false;
                continue;
            }
            const auto now = steady_clock::now();
            if (!counting) {
                counting = true;
                base = now;
                played = 0;
                continue;
            }
            const uint64_t micros = uint64_t(duration_cast<microseconds>(now - base).count());
            const uint64_t due = micros * rate_ / 1000000;
            std::lock_guard lock(mutex_);
            tick = Play(due - played) ? kRealClockTick : kSilentTick;
            played = due;
        }
    }

    // False when all of it was silence that nobody needed mixed.
    bool Play(uint64_t frames) {
        while (frames > 0) {
            if (!wav_ && mixer_.SkipIfSilent(frames)) return false;
            const uint32_t n = uint32_t(std::min<uint64_t>(frames, block_.size() / 2));
            mixer_.Mix(block_.data(), n);
            if (wav_) wav_->Append(block_.data(), n);
            frames -= n;
        }
        return true;
    }

    SoundMixer& mixer_;
    const uint32_t rate_;
    std::mutex mutex_; // one Play at a time, so the WAV file gets blocks in order
    std::unique_ptr<WavFile> wav_;
    uint32_t virtualRemainder_ = 0;
    std::array<int16_t, 2 * SoundMixer::kBlockFrames> block_{};
    int listener_ = 0;
    std::jthread pacer_;
};

} // namespace

std::unique_ptr<SoundDevice> OpenHeadlessSoundDevice(SoundMixer& mixer, const std::string& wavPath,
                                                     bool stalled) {
    std::unique_ptr<WavFile> wav;
    if (!wavPath.empty()) {
        wav = WavFile::Create(wavPath, mixer.OutputRate());
        if (!wav) return nullptr;
    }
    return std::make_unique<HeadlessSoundDevice>(mixer, std::move(wav), stalled);
}

} // namespace korva::platform
