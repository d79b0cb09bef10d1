// SOUND: the speaker's tone as a square wave through the sound output.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "handlers.h"
#include "interpreter.h"
#include "platform/sound_output.h"

namespace korva::script {

namespace pf = korva::platform;

namespace {

constexpr uint32_t kToneRate = 44100;
constexpr int16_t kToneLevel = 8192; // a quarter of full scale: audible, far from clipping
constexpr uint32_t kLowestTone = 19; // the speaker's timer could not go lower

} // namespace

void Cmd_SOUND() {
    const int32_t frequency = NeedNumber();
    const int32_t ms = NeedNumber();
    const uint32_t start = SystemTimer();
    // The speaker took the low 16 bits of the frequency.
    const uint32_t f = std::max<uint32_t>(uint32_t(frequency) & 0xFFFF, kLowestTone);
    int channel = 0;
    if (ms > 0 && pf::SoundOutputStart() != pf::SoundOutputKind::None) {
        // One second holds a whole number of periods, so it loops without a seam for as long
        // as the tone lasts.
        std::vector<int16_t> second(kToneRate);
        for (uint32_t i = 0; i < kToneRate; ++i)
            second[i] = (uint64_t(i) * 2 * f / kToneRate) % 2 == 0 ? kToneLevel : -kToneLevel;
        channel = pf::LoopOpen({kToneRate, 1, 16}, kToneRate * 2);
        if (channel != 0) {
            pf::LoopWrite(channel, 0, reinterpret_cast<const uint8_t*>(second.data()),
                          kToneRate * 2);
            pf::LoopPlay(channel);
        }
    }
    if (ms > 0) WaitUntil(start + uint32_t(ms));
    if (channel != 0) {
        pf::LoopStop(channel);
        pf::LoopClose(channel);
    }
}

} // namespace korva::script
