/*
 * Builds the digest listing in two passes over the file. The first pass decodes every frame into a
 * zero-filled buffer and digests the picture and palette of each. The second pass opens the file
 * again with all tracks and digests the sound bytes that the capture output receives. Both passes
 * add to the same list, frames first.
 */
#include "tools/common/framemd5.h"

#include <cstdio>
#include <memory>
#include <span>

#include "decoder/korva.h"
#include "sound/capture.h"
#include "tools/common/md5.h"
#include "tools/common/open_problem.h"

namespace korva::tools {

bool FrameDigests(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    Korva* k = KorvaOpen(path.c_str(), KORVA_OPEN_PLAIN_HEIGHT, 0xFFFFFFFFu);
    if (!k) {
        error = CannotOpen(path);
        return false;
    }
    std::vector<uint8_t> picture(size_t(k->Width) * k->Height, 0);
    if (!picture.empty() && !KorvaSetOutput(k, 0, 0, k->Width, k->Height, picture.data(), 0)) {
        error = "cannot decode " + path + ": output refused";
        KorvaClose(k);
        return false;
    }
    bool ok = true;
    for (uint32_t i = 0; i < k->Frames; ++i) {
        KorvaDecodeFrame(k);
        // Lines already added for earlier frames stay in the list when a frame fails.
        if (k->ReadFailed || k->BadFrames) {
            error = path + ": frame " + std::to_string(i) +
                    (k->ReadFailed ? " could not be read (file ends early)" : " has corrupt data");
            ok = false;
            break;
        }
        lines.push_back("frame " + std::to_string(i) + " " + Md5Hex(picture) + " " +
                        Md5Hex(std::span<const uint8_t>(k->Palette, sizeof k->Palette)));
        // Advances only between frames, so the record is not stepped past the last one.
        if (i + 1 < k->Frames) KorvaAdvanceFrame(k);
    }
    KorvaClose(k);
    // The sound pass runs only when every frame decoded.
    return ok && TrackDigests(path, lines, error);
}

bool TrackDigests(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    struct Track {
        Md5 md5;
        uint64_t bytes = 0;
    };
    // Md5 can be neither copied nor moved, so each track's state sits behind a pointer. There are
    // seven slots, indexed by the track number the callback receives.
    std::vector<std::unique_ptr<Track>> tracks(7);
    for (auto& t : tracks) t = std::make_unique<Track>();
    if (!sound::UseCapture([&](const KorvaTrack& t, const uint8_t* data, uint32_t n) {
            tracks[t.TrackNumber]->md5.Add({data, n});
            tracks[t.TrackNumber]->bytes += n;
        })) {
        error = "sound is already going to another output";
        return false;
    }
    Korva* k =
        KorvaOpen(path.c_str(), KORVA_OPEN_PLAIN_HEIGHT | KORVA_OPEN_ALL_TRACKS, 0xFFFFFFFFu);
    if (!k) {
        error = CannotOpen(path);
        return false;
    }
    bool ok = true;
    // Stops at the first short read; corrupt frame data is not checked in this pass.
    for (uint32_t i = 0; i < k->Frames && ok; ++i) {
        KorvaDecodeFrame(k);
        ok = !k->ReadFailed;
        if (i + 1 < k->Frames) KorvaAdvanceFrame(k);
    }
    KorvaSoundService();
    // A line goes out only for a track whose open flag is set, and none at all after a failure;
    // the byte count covers every byte delivered for that track.
    for (int t = 0; t < 7 && ok; ++t)
        if (k->Flags & (KORVA_OPEN_TRACK0 << t))
            lines.push_back("track " + std::to_string(t) + " " + std::to_string(tracks[t]->bytes) +
                            " " + tracks[t]->md5.Hex());
    if (!ok) error = path + ": sound could not be read (file ends early)";
    KorvaClose(k);
    return ok;
}

} // namespace korva::tools
