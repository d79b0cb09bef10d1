// SOUND: the speaker's tone as a square wave through the sound output.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "handlers.h"
#include "interpreter.h"
#include "platform/clock.h"
#include "platform/sound_output.h"

namespace korva::script {

namespace pf = korva::platform;

namespace {

constexpr uint32_t kToneRate = 44100;
constexpr int16_t kToneLevel = 8192; // a quarter of full scale: audible, far from clipping
constexpr uint32_t kLowestTone = 19; // the speaker's timer could not go lower
// Under the virtual clock time passes as fast as the tone can be made, for no listener: a
// longer tone sounds this long, and the rest of its time passes in silence.
constexpr uint32_t kVirtualToneMs = 60000;

// The tone of f hertz, playing; 0 when there is no sound output.
int StartTone(uint32_t f) {
    if (pf::SoundOutputStart() == pf::SoundOutputKind::None) return 0;
    // One second holds a whole number of periods, so it loops without a seam for as long
    // as the tone lasts.
    std::vector<int16_t> second(kToneRate);
    for (uint32_t i = 0; i < kToneRate; ++i)
        second[i] = (uint64_t(i) * 2 * f / kToneRate) % 2 == 0 ? kToneLevel : -kToneLevel;
    const int channel = pf::LoopOpen({kToneRate, 1, 16}, kToneRate * 2);
    if (channel != 0) {
        pf::LoopWrite(channel, 0, reinterpret_cast<const uint8_t*>(second.data()), kToneRate * 2);
        pf::LoopPlay(channel);
    }
    return channel;
}

void StopTone(int channel) {
    if (channel == 0) return;
    pf::LoopStop(channel);
    pf::LoopClose(channel);
}

} // namespace

void Cmd_SOUND() {
    const int32_t frequency = NeedNumber();
    const int32_t ms = NeedNumber();
    const uint32_t start = SystemTimer();
    if (ms <= 0) return;
    // The speaker took the low 16 bits of the frequency.
    const int channel = StartTone(std::max<uint32_t>(uint32_t(frequency) & 0xFFFF, kLowestTone));
    const bool cut = pf::ClockIsVirtual() && uint32_t(ms) > kVirtualToneMs;
    WaitUntil(start + (cut ? kVirtualToneMs : uint32_t(ms)));
    StopTone(channel);
    if (cut) WaitUntilQuiet(start + uint32_t(ms));
}

} // namespace korva::script
