#include "platform/sound_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace korva::platform {
namespace {

constexpr uint32_t kOutputFrameBytes = 4; // int16 stereo

struct StreamDeleter {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};
using Stream = std::unique_ptr<SDL_AudioStream, StreamDeleter>;

bool UsableRate(uint32_t rate) {
    return rate >= SoundMixer::kMinRate && rate <= SoundMixer::kMaxRate;
}

bool UsableFormat(const PcmFormat& format) {
    return UsableRate(format.rate) && (format.channels == 1 || format.channels == 2) &&
           (format.bits == 8 || format.bits == 16);
}

// Silence in the channel's own format, fed to the converter in pieces of this size.
constexpr uint32_t kSilenceBytes = 1024;
const std::array<uint8_t, kSilenceBytes>& SilenceBytes(uint8_t bits) {
    static const auto unsigned8 = [] {
        std::array<uint8_t, kSilenceBytes> bytes;
        bytes.fill(0x80);
        return bytes;
    }();
    static const std::array<uint8_t, kSilenceBytes> signed16{};
    return bits == 8 ? unsigned8 : signed16;
}

} // namespace

struct SoundMixer::Channel {
    int id = 0;
    bool loop = false;
    PcmFormat format;
    uint32_t frameBytes = 1;
    Stream stream;
    // A resampling converter holds back input it needs to look ahead at; once the channel
    // runs out of sound, this much silence pushes the held-back samples out to be heard.
    uint32_t tailBytes = 0;
    uint32_t tailLeft = 0;
    // A frame cut by the end of a buffer (or the loop's wrap) waits here for its rest: the
    // converter takes whole frames only.
    std::array<uint8_t, 4> partial{};
    uint32_t partialLength = 0;
    // Nothing to take and nothing left in the converter: the channel is skipped.
    bool quiet = true;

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
            SDL_AudioStreamPut(stream.get(), partial.data(), int(frameBytes));
            partialLength = 0;
        }
        const uint32_t whole = length - length % frameBytes;
        if (whole > 0) SDL_AudioStreamPut(stream.get(), data, int(whole));
        partialLength = length - whole;
        std::memcpy(partial.data(), data + whole, partialLength);
    }

    void PutSilence(uint32_t length) {
        const auto& silence = SilenceBytes(format.bits);
        while (length > 0) {
            const uint32_t n = std::min(length, kSilenceBytes);
            Put(silence.data(), n);
            length -= n;
        }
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

    // Feeds up to `length` bytes to the converter: sound while there is some, then the
    // tail of silence; 0 when there is nothing more to feed.
    uint32_t Take(uint32_t length) {
        const uint32_t taken = loop ? (playing ? TakeLoop(length) : 0) : TakeWave(length);
        if (taken > 0) {
            tailLeft = tailBytes;
            return taken;
        }
        const uint32_t n = std::min(length, tailLeft);
        PutSilence(n);
        tailLeft -= n;
        return n;
    }

    // Converts up to `frames` output frames into `out`; returns how many there are. Takes
    // only as much input as those frames need, so a buffer is done, and a loop's cursor
    // moves, as its sound is mixed.
    uint32_t Render(int16_t* out, uint32_t frames, uint32_t outputRate) {
        if (quiet) return 0;
        const int wanted = int(frames * kOutputFrameBytes);
        int available = SDL_AudioStreamAvailable(stream.get());
        // A resampling converter gives nothing until it has a window of input: feed it in
        // pieces big enough to get there quickly. The bound on rounds only matters if the
        // converter fails (out of memory) and stops giving anything at all.
        const uint64_t fewest = tailBytes > 0 ? 64 : 1;
        for (int round = 0; available < wanted && round < 1024; ++round) {
            const uint64_t missing = uint64_t(wanted - available) / kOutputFrameBytes;
            const uint64_t inputFrames =
                std::max(fewest, (missing * format.rate + outputRate - 1) / outputRate);
            if (Take(uint32_t(inputFrames * frameBytes)) == 0) break;
            available = SDL_AudioStreamAvailable(stream.get());
        }
        int got = 0;
        if (available > 0) got = SDL_AudioStreamGet(stream.get(), out, std::min(available, wanted));
        if (loop && got > 0) loopRendered += uint32_t(got) / kOutputFrameBytes;
        quiet = !HasSound() && tailLeft == 0 && SDL_AudioStreamAvailable(stream.get()) == 0;
        return got > 0 ? uint32_t(got) / kOutputFrameBytes : 0;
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
        SDL_AudioStreamClear(stream.get());
        partialLength = 0;
        tailLeft = 0;
        quiet = true;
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
            channel->ring.assign(bytes, SilenceBytes(format.bits)[0]);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }

    std::lock_guard lock(mutex_);
    if (channels_.size() >= kMaxChannels) return 0;
    channel->stream.reset(SDL_NewAudioStream(format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB,
                                             format.channels, int(format.rate), AUDIO_S16SYS, 2,
                                             int(outputRate_)));
    if (!channel->stream) return 0;
    if (format.rate != outputRate_) {
        // The converter looks ahead about 512 frames of the slower side, and gathers as much
        // again before converting; four times that is sure to flush it.
        const uint64_t window = format.rate > outputRate_
                                    ? (512ull * format.rate + outputRate_ - 1) / outputRate_
                                    : 512ull;
        channel->tailBytes = uint32_t(4 * window * channel->frameBytes);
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
    framesMixed_.fetch_add(frames, std::memory_order_relaxed);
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

bool SoundMixer::SkipIfSilent(uint64_t frames) {
    std::lock_guard lock(mutex_);
    for (auto& channel : channels_)
        if (!channel->quiet) return false;
    framesMixed_.fetch_add(frames, std::memory_order_relaxed);
    return true;
}

} // namespace korva::platform
