#include "platform/sound_mixer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace korva::platform {
namespace {

bool UsableRate(uint32_t rate) {
    return rate >= SoundMixer::kMinRate && rate <= SoundMixer::kMaxRate;
}

bool UsableFormat(const PcmFormat& format) {
    return UsableRate(format.rate) && (format.channels == 1 || format.channels == 2) &&
           (format.bits == 8 || format.bits == 16);
}

// Silence in the channel's own format.
uint8_t SilenceByte(uint8_t bits) {
    return bits == 8 ? 0x80 : 0;
}

} // namespace

struct SoundMixer::Channel {
    int id = 0;
    bool loop = false;
    PcmFormat format;
    uint32_t frameBytes = 1;
    Resampler converter;
    // A frame cut by the end of a buffer (or the loop's wrap) waits here for its rest: the
    // converter takes whole frames only.
    std::array<uint8_t, 4> partial{};
    uint32_t partialLength = 0;
    // Nothing to take and nothing left in the converter: the channel is skipped.
    bool quiet = true;
    // Output frames rendered since the channel opened or was reset, and where the device's
    // last pull began in them, with how many it took: what is heard comes from these.
    uint64_t rendered = 0;
    uint64_t pullStart = 0;
    uint32_t pullGot = 0;
    // The channel played on past its sound (a wave channel whose buffers ran out).
    bool ranOut = false;
    uint32_t underruns = 0;

    // Wave channel: buffers in the order written.
    std::array<WaveBuffer*, kMaxQueuedBuffers> queue{};
    size_t queueHead = 0;
    size_t queued = 0;
    uint32_t queueOffset = 0; // bytes of the first buffer already taken

    // Loop channel.
    std::vector<uint8_t> ring;
    uint32_t cursor = 0; // next byte the converter takes
    bool playing = false;
    // Since the cursor was last placed: ring bytes fed to the converter, and output frames
    // it gave back. The converter holds input back, so the cursor runs ahead of what is
    // heard by the difference.
    uint64_t loopFed = 0;
    uint64_t loopRendered = 0;

    bool HasSound() const { return loop ? playing : queued > 0; }

    void Put(const uint8_t* data, uint32_t length) {
        if (partialLength > 0) {
            const uint32_t n = std::min(length, frameBytes - partialLength);
            std::memcpy(partial.data() + partialLength, data, n);
            partialLength += n;
            data += n;
            length -= n;
            if (partialLength < frameBytes) return;
            converter.Put(partial.data(), frameBytes);
            partialLength = 0;
        }
        const uint32_t whole = length - length % frameBytes;
        if (whole > 0) converter.Put(data, whole);
        partialLength = length - whole;
        std::memcpy(partial.data(), data + whole, partialLength);
    }

    uint32_t TakeWave(uint32_t length) {
        uint32_t taken = 0;
        while (length > 0 && queued > 0) {
            WaveBuffer* buffer = queue[queueHead];
            const uint32_t n = std::min(length, buffer->length - queueOffset);
            Put(buffer->data + queueOffset, n);
            queueOffset += n;
            taken += n;
            length -= n;
            if (queueOffset == buffer->length) {
                PopBuffer()->done.store(true, std::memory_order_release);
            }
        }
        return taken;
    }

    uint32_t TakeLoop(uint32_t length) {
        const uint32_t size = uint32_t(ring.size());
        uint32_t taken = 0;
        while (length > 0) {
            const uint32_t n = std::min(length, size - cursor);
            Put(ring.data() + cursor, n);
            cursor = (cursor + n) % size;
            loopFed += n;
            taken += n;
            length -= n;
        }
        return taken;
    }

    // Feeds up to `length` bytes of sound to the converter; 0 when there is none.
    uint32_t Take(uint32_t length) {
        return loop ? (playing ? TakeLoop(length) : 0) : TakeWave(length);
    }

    // Converts up to `frames` output frames into `out`; returns how many there are. Takes
    // only as much input as those frames need, so a buffer is done, and a loop's cursor
    // moves, as its sound is mixed.
    uint32_t Render(int16_t* out, uint32_t frames, uint32_t outputRate) {
        if (quiet) return 0;
        uint32_t available = converter.Available();
        // Rounded up, and a frame more for the converter's look-ahead when it resamples; a
        // few rounds at most (a frame cut between buffers waits for its rest).
        const uint64_t lookAhead = format.rate != outputRate ? 1 : 0;
        bool dry = false;
        for (int round = 0; available < frames && round < 64; ++round) {
            const uint64_t missing = frames - available;
            const uint64_t inputFrames =
                (missing * format.rate + outputRate - 1) / outputRate + lookAhead;
            if (Take(uint32_t(inputFrames * frameBytes)) == 0) {
                dry = true;
                if (!loop && rendered > 0) ranOut = true;
                break;
            }
            available = converter.Available();
        }
        const uint32_t gotFrames = converter.Get(out, frames, dry);
        if (loop) loopRendered += gotFrames;
        rendered += gotFrames;
        pullGot += gotFrames;
        quiet = !HasSound() && converter.Available() == 0;
        return gotFrames;
    }

    WaveBuffer* PopBuffer() {
        WaveBuffer* buffer = queue[queueHead];
        queueHead = (queueHead + 1) % queue.size();
        --queued;
        queueOffset = 0;
        return buffer;
    }

    void DropQueue() {
        while (queued > 0) PopBuffer()->done.store(true, std::memory_order_release);
    }

    void Clear() {
        DropQueue();
        converter.Clear();
        partialLength = 0;
        quiet = true;
        rendered = pullStart = 0;
        pullGot = 0;
        ranOut = false;
    }
};

SoundMixer::SoundMixer(uint32_t outputRate)
    : outputRate_(UsableRate(outputRate) ? outputRate : 44100) {}

SoundMixer::~SoundMixer() {
    CloseAll();
}

bool SoundMixer::Restart(uint32_t outputRate) {
    if (!UsableRate(outputRate)) return false;
    std::lock_guard lock(mutex_);
    for (auto& channel : channels_) channel->DropQueue();
    channels_.clear();
    outputRate_ = outputRate;
    framesMixed_.store(0);
    deviceBuffer_ = pullFrames_ = 0;
    pullStart_ = 0;
    return true;
}

uint32_t SoundMixer::OutputRate() const {
    std::lock_guard lock(mutex_);
    return outputRate_;
}

SoundMixer::Channel* SoundMixer::Find(int id, bool loop) {
    for (auto& channel : channels_)
        if (channel->id == id) return channel->loop == loop ? channel.get() : nullptr;
    return nullptr;
}

int SoundMixer::OpenWave(const PcmFormat& format) {
    return Open(format, false, 0);
}

int SoundMixer::OpenLoop(const PcmFormat& format, uint32_t bytes) {
    return Open(format, true, bytes);
}

int SoundMixer::Open(const PcmFormat& format, bool loop, uint32_t bytes) {
    if (!UsableFormat(format)) return 0;
    auto channel = std::make_unique<Channel>();
    channel->format = format;
    channel->frameBytes = uint32_t(format.channels) * (format.bits / 8);
    channel->loop = loop;
    if (loop) {
        if (bytes < channel->frameBytes || bytes > kMaxLoopBytes) return 0;
        try {
            channel->ring.assign(bytes, SilenceByte(format.bits));
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }

    std::lock_guard lock(mutex_);
    if (channels_.size() >= kMaxChannels) return 0;
    try {
        channel->converter.Configure(format, outputRate_);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    do {
        lastId_ = lastId_ == INT32_MAX ? 1 : lastId_ + 1;
    } while (std::any_of(channels_.begin(), channels_.end(),
                         [this](const auto& c) { return c->id == lastId_; }));
    channel->id = lastId_;
    channels_.push_back(std::move(channel));
    return lastId_;
}

bool SoundMixer::WriteWave(int id, WaveBuffer* buffer) {
    if (!buffer || !buffer->data || buffer->length == 0) return false;
    std::lock_guard lock(mutex_);
    Channel* channel = Find(id, false);
    if (!channel || channel->queued == channel->queue.size()) return false;
    buffer->done.store(false, std::memory_order_relaxed);
    if (channel->ranOut) {
        ++channel->underruns;
        channel->ranOut = false;
    }
    channel->queue[(channel->queueHead + channel->queued) % channel->queue.size()] = buffer;
    ++channel->queued;
    channel->quiet = false;
    return true;
}

void SoundMixer::ResetWave(int id) {
    std::lock_guard lock(mutex_);
    if (Channel* channel = Find(id, false)) channel->Clear();
}

void SoundMixer::WriteLoop(int id, uint32_t offset, const uint8_t* data, uint32_t length) {
    if (!data) return;
    std::lock_guard lock(mutex_);
    Channel* channel = Find(id, true);
    if (!channel) return;
    const uint32_t size = uint32_t(channel->ring.size());
    offset %= size;
    if (length > size) { // only the last `size` bytes survive the wrap
        offset = uint32_t((uint64_t(offset) + (length - size)) % size);
        data += length - size;
        length = size;
    }
    while (length > 0) {
        const uint32_t n = std::min(length, size - offset);
        std::memcpy(channel->ring.data() + offset, data, n);
        offset = (offset + n) % size;
        data += n;
        length -= n;
    }
}

void SoundMixer::PlayLoop(int id) {
    std::lock_guard lock(mutex_);
    if (Channel* channel = Find(id, true)) {
        channel->playing = true;
        channel->quiet = false;
    }
}

void SoundMixer::StopLoop(int id) {
    std::lock_guard lock(mutex_);
    if (Channel* channel = Find(id, true)) channel->playing = false;
}

void SoundMixer::SetLoopPosition(int id, uint32_t offset) {
    std::lock_guard lock(mutex_);
    if (Channel* channel = Find(id, true)) {
        channel->cursor = offset % uint32_t(channel->ring.size());
        channel->partialLength = 0; // a frame begun elsewhere does not continue here
        channel->loopFed = channel->loopRendered = 0;
    }
}

uint32_t SoundMixer::LoopCursor(int id) {
    std::lock_guard lock(mutex_);
    Channel* channel = Find(id, true);
    if (!channel) return 0;
    // The position being heard: the cursor less what the converter still holds.
    const Channel& c = *channel;
    const uint64_t heard = c.loopRendered * c.format.rate / outputRate_ * c.frameBytes;
    const uint32_t size = uint32_t(c.ring.size());
    uint64_t behind = c.loopFed > heard ? c.loopFed - heard : 0;
    behind = std::min<uint64_t>(behind - behind % c.frameBytes, size);
    return uint32_t((c.cursor + size - behind) % size);
}

void SoundMixer::Close(int id) {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(channels_.begin(), channels_.end(),
                              [id](const auto& channel) { return channel->id == id; });
    if (found == channels_.end()) return;
    (*found)->DropQueue();
    channels_.erase(found);
}

void SoundMixer::CloseAll() {
    std::lock_guard lock(mutex_);
    for (auto& channel : channels_) channel->DropQueue();
    channels_.clear();
}

void SoundMixer::Mix(int16_t* out, uint32_t frames) {
    std::lock_guard lock(mutex_);
    pullStart_ = framesMixed_.fetch_add(frames, std::memory_order_relaxed);
    pullFrames_ = frames;
    pullTime_ = std::chrono::steady_clock::now();
    for (auto& channel : channels_) {
        channel->pullStart = channel->rendered;
        channel->pullGot = 0;
    }
    while (frames > 0) {
        const uint32_t n = std::min(frames, kBlockFrames);
        MixBlock(out, n);
        out += 2 * n;
        frames -= n;
    }
}

void SoundMixer::MixBlock(int16_t* out, uint32_t frames) {
    const uint32_t samples = 2 * frames;
    bool any = false;
    for (auto& channel : channels_) {
        const uint32_t got = channel->Render(converted_.data(), frames, outputRate_);
        if (got == 0) continue;
        if (!any) {
            std::fill_n(sum_.begin(), samples, 0);
            any = true;
        }
        for (uint32_t i = 0; i < 2 * got; ++i) sum_[i] += converted_[i];
    }
    if (!any) {
        std::fill_n(out, samples, int16_t(0));
        return;
    }
    for (uint32_t i = 0; i < samples; ++i) out[i] = int16_t(std::clamp(sum_[i], -32768, 32767));
}

void SoundMixer::SetDeviceBuffer(uint32_t bufferFrames) {
    std::lock_guard lock(mutex_);
    deviceBuffer_ = bufferFrames;
}

uint32_t SoundMixer::DeviceBuffer() const {
    std::lock_guard lock(mutex_);
    return deviceBuffer_;
}

uint64_t SoundMixer::IntoLastPull() const {
    // What the device has taken less its own buffer (one pull) is heard: the heard frame
    // moves through the last pull at the output rate and waits at its end.
    const auto elapsed = std::chrono::steady_clock::now() - pullTime_;
    const uint64_t moved =
        uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() *
                 outputRate_ / 1000000);
    return std::min<uint64_t>(moved, pullFrames_);
}

uint64_t SoundMixer::HeardFrames() {
    std::lock_guard lock(mutex_);
    if (deviceBuffer_ == 0) return 0;
    return pullStart_ + IntoLastPull();
}

uint64_t SoundMixer::WaveHeardBytes(int id) {
    std::lock_guard lock(mutex_);
    const Channel* c = Find(id, false);
    if (!c || deviceBuffer_ == 0) return 0;
    const uint64_t frames = c->pullStart + std::min<uint64_t>(IntoLastPull(), c->pullGot);
    return frames * c->format.rate / outputRate_ * c->frameBytes;
}

uint32_t SoundMixer::WaveUnderruns(int id) {
    std::lock_guard lock(mutex_);
    const Channel* c = Find(id, false);
    return c ? c->underruns : 0;
}

bool SoundMixer::SkipIfSilent(uint64_t frames) {
    std::lock_guard lock(mutex_);
    for (auto& channel : channels_)
        if (!channel->quiet) return false;
    framesMixed_.fetch_add(frames, std::memory_order_relaxed);
    return true;
}

} // namespace korva::platform
