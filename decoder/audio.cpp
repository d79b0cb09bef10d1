// Audio tracks of a record. No sound back end is built in yet, so no track opens and
// videos play without sound; the frame code already calls through these seams.
#include "decoder/record.h"

namespace korva {

void SoundServiceIfOpen() {}

bool OpenAudioTrack(Korva*, int) {
    return false;
}

void CloseAudioTracks(Korva* k) {
    k->PrimaryTrack = -1;
}

void FeedFrameSound(Korva*) {}

void RestartTracks(Korva*) {}

uint32_t PlayedBytes(Korva*, int) {
    return 0;
}

uint32_t LateAgainstSound(Korva*) {
    return 0;
}

uint32_t WaitForSound(Korva*) {
    return 0;
}

uint32_t SoundSkips(const Korva*) {
    return 0;
}

} // namespace korva

extern "C" void KorvaSoundService(void) {
    korva::SoundServiceIfOpen();
}
