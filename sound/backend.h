// The sound back ends: seven operations installed together, chosen before the first track
// opens and never changed afterwards. The decoder only ever calls through them.
#pragma once

#include <cstdint>
#include <mutex>

#include "sound/korva_sound.h"

namespace korva::sound {

struct BackEnd {
    const char* name;
    bool (*OpenTrack)(KorvaTrack* track, uint32_t recordFlags);
    void (*Service)();
    uint32_t (*PlayedBytes)(KorvaTrack* track);
    void (*ResetTrack)(KorvaTrack* track);
    void (*CloseTrack)(KorvaTrack* track);
    void (*PauseTrack)(KorvaTrack* track);
    bool (*ResumeTrack)(KorvaTrack* track);
};

// The back end installed when the first track opens and none was chosen.
const BackEnd* DefaultBackEnd();

// The installed back end, or null.
const BackEnd* Active();
// Installs `backEnd` unless one is installed already; returns the one in use.
const BackEnd* Install(const BackEnd* backEnd);
// Tests and tools start a fresh process state: only when no track is open.
void UninstallForTests();

// Track operations and ring changes on the caller's thread hold this lock; a service run
// from another thread only tries it, and skips its turn while it is taken.
std::recursive_mutex& TrackMutex();

// Silence of the track's sample format.
inline uint8_t SilenceByte(const KorvaTrack* t) {
    return t->Is16Bit ? 0 : 0x80;
}

} // namespace korva::sound
