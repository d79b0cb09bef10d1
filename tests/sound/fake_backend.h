// A back end whose device the test drives by hand: what it takes, what it has played,
// when it runs dry.
#pragma once

#include <map>
#include <vector>

#include "sound/backend.h"

namespace korva::test {

struct FakeDevice {
    bool takeOnService = true; // Service drains every ring into `taken`
    std::map<const KorvaTrack*, std::vector<uint8_t>> taken;
    std::map<const KorvaTrack*, uint32_t> played; // what PlayedBytes answers
    int resets = 0, pauses = 0, resumes = 0, opens = 0, closes = 0;
    bool refuseOpen = false, refuseResume = false;
};

FakeDevice& Fake();
// Installs the fake back end afresh (no track may be open).
void UseFakeBackEnd();

} // namespace korva::test
