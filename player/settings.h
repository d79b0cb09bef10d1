// The player's settings, filled from the switches and read by the playback loop.
#pragma once

#include <cstdint>

namespace korva::player {

struct Settings {
    int32_t WindowX = -1, WindowY = -1; // -1 centres the window
    uint32_t ReadSpeed = 0;             // simulated device speed, bytes per second
    uint32_t ExtraBufferBytes = 0xFFFFFFFFu;
    int32_t LoopCount = 1;         // -1 plays for ever
    int32_t FrameRate = -1;        // -1: the file's own
    uint32_t DisabledControls = 0; // 1 pause, 2 skip, 4 quit
    bool ShowSummary = false;
    bool SoundOnly = false;
    bool OnlyDifferences = false;
    bool CaptionFrames = false;
    uint32_t OpenFlags = 0xFE000; // all seven sound tracks
    uint32_t DisplayFlags = 0;
    uint32_t DisplayResolution = 0;
    uint8_t RemapOption = 0; // 1 current system palette, 2 never remap
    bool KeepPlayingUnfocused = false;
    bool UseDirectSound = false;
    bool NoMMX = false;
    uint32_t StretchWidth = 0, StretchHeight = 0;
    bool ShowAbout = true;
    uint64_t HostWindow = 0;
};

} // namespace korva::player
