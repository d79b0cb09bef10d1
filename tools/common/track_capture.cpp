/*
 * Decodes every frame of the file once with all tracks opened. Through the capture callback it
 * collects each byte the decoder hands out for a track into a Sound, whose format comes from that
 * track's format word.
 */
#include "tools/common/track_capture.h"

#include <stdexcept>

#include "decoder/korva.h"
#include "sound/capture.h"
#include "sound/korva_sound.h"
#include "tools/common/open_problem.h"

namespace korva::tools {

std::array<std::optional<Sound>, 7> DecodeTracks(const std::string& path) {
    std::array<std::optional<Sound>, 7> tracks;
    if (!sound::UseCapture([&](const KorvaTrack& t, const uint8_t* data, uint32_t n) {
            // Bytes for a track number outside 0 to 6, or for a track that did not open, are
            // dropped.
            if (t.TrackNumber < 7 && tracks[t.TrackNumber])
                tracks[t.TrackNumber]->samples.insert(tracks[t.TrackNumber]->samples.end(), data,
                                                      data + n);
        }))
        throw std::runtime_error("sound is already going to another output");
    Korva* k = KorvaOpen(path.c_str(),
                         KORVA_OPEN_PLAIN_HEIGHT | KORVA_OPEN_ALL_TRACKS | KORVA_OPEN_NEVER_DROP,
                         0xFFFFFFFFu);
    if (!k) throw std::runtime_error(CannotOpen(path));
    for (unsigned t = 0; t < 7; ++t)
        if (k->Flags & (KORVA_OPEN_TRACK0 << t)) {
            // The format word as read here: the low 24 bits are the rate, bit 28 means stereo and
            // bit 29 means 16-bit.
            const uint32_t f = k->AudioFormat[t];
            tracks[t] =
                Sound{f & 0xFFFFFF, f & (1u << 28) ? 2u : 1u, f & (1u << 29) ? 16u : 8u, {}};
        }
    bool ok = true;
    for (uint32_t i = 0; i < k->Frames && ok; ++i) {
        if (i > 0) KorvaAdvanceFrame(k);
        KorvaDecodeFrame(k);
        ok = !k->ReadFailed;
    }
    KorvaSoundService();
    // The record is closed before a read failure is thrown, so it is released on both paths.
    KorvaClose(k);
    if (!ok) throw std::runtime_error(path + ": sound could not be read (file ends early)");
    return tracks;
}

} // namespace korva::tools
