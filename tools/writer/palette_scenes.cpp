/*
 * Turns true-colour frames into palette pictures in two passes. The first pass groups consecutive
 * frames into scenes, keeping a colour histogram per scene. In scene mode it starts a new scene
 * when a frame fits the running scene's palette much worse than a palette of its own. The second
 * pass builds one palette per scene and aligns it to the previous scene's palette so shared
 * colours keep their index. It then maps every frame of the scene with that palette, and
 * PaletteStarts later finds where the palette changes.
 */
#include "tools/writer/palette_scenes.h"

#include <stdexcept>

#include "tools/writer/colour_quantiser.h"

namespace korva::writer {

namespace {

bool SameColour(const Palette6& a, unsigned i, const Palette6& b, unsigned j) {
    return a[3 * i] == b[3 * j] && a[3 * i + 1] == b[3 * j + 1] && a[3 * i + 2] == b[3 * j + 2];
}

// Places the palette's colours within entries first .. end - 1 so that those the previous
// palette holds keep their index and the rest fill entries in order; entries left over keep
// the previous colours.
Palette6 Align(const QuantisedPalette& q, const Palette6& previous, unsigned first, unsigned end) {
    Palette6 out = previous;
    // taken marks the entries already given to a colour, so two equal colours of q claim two
    // different previous entries.
    std::array<bool, 256> taken{};
    std::vector<unsigned> homeless;
    for (unsigned i = 0; i < q.used; ++i) {
        bool placed = false;
        for (unsigned j = first; j < end && !placed; ++j)
            if (!taken[j] && SameColour(q.palette, i, previous, j)) taken[j] = placed = true;
        if (!placed) homeless.push_back(i);
    }
    // Example: with first 0 and entries 0 and 2 matched, two unmatched colours go to entries 1 and
    // 3 and overwrite the previous colours there.
    unsigned next = first;
    for (unsigned i : homeless) {
        while (taken[next]) ++next;
        taken[next] = true;
        for (int c = 0; c < 3; ++c) out[3 * next + c] = q.palette[3 * i + c];
    }
    return out;
}

} // namespace

std::vector<Picture> QuantiseFrames(uint32_t width, uint32_t height,
                                    const std::vector<std::vector<uint8_t>>& rgb,
                                    const QuantiseOptions& o) {
    const size_t bytes = size_t{width} * height * 3;
    for (const auto& f : rgb)
        if (f.size() != bytes) throw std::invalid_argument("frame size does not match the video");
    // endEntry is exclusive, so at least one entry must lie in the range.
    if (o.firstEntry >= o.endEntry || o.endEntry > 256)
        throw std::invalid_argument("no palette entries to use");
    const unsigned entries = o.endEntry - o.firstEntry;
    // Progress counts the scene search and the mapping as one step per frame each.
    const size_t steps = 2 * rgb.size();
    auto progress = [&](size_t done) {
        if (o.progress) o.progress(done, steps);
    };

    // Scenes: frames join the running palette while it still fits them.
    std::vector<size_t> starts{0};
    std::vector<ColourHistogram> scenes(1);
    if (!rgb.empty()) scenes[0].add(rgb[0]);
    for (size_t i = 1; i < rgb.size(); ++i) {
        progress(i);
        ColourHistogram own;
        own.add(rgb[i]);
        // In single mode no frame starts a scene, so all frames share one palette.
        if (o.mode == PaletteMode::Scenes) {
            QuantisedPalette running = BuildPalette(scenes.back(), false, entries);
            QuantisedPalette alone = BuildPalette(own, false, entries);
            double errorRunning = 0, errorAlone = 0;
            // Each candidate palette maps the frame only to measure its error. Example: with an
            // own-palette error of 10 and the default threshold of 48, the frame starts a scene
            // once its running error exceeds 68.
            PaletteMapper(running.palette, running.used).map(rgb[i], &errorRunning);
            PaletteMapper(alone.palette, alone.used).map(rgb[i], &errorAlone);
            if (errorRunning > 2 * errorAlone + o.sceneThreshold) {
                starts.push_back(i);
                scenes.emplace_back();
            }
        }
        // The frame joins the histogram after the test, so a frame that starts a scene is counted
        // in the new scene.
        scenes.back().add(own);
    }

    std::vector<Picture> out(rgb.size());
    Palette6 previous{}; // the decoder starts from black
    for (size_t s = 0; s < starts.size(); ++s) {
        // The scene's palette comes from its whole histogram and is aligned to the previous
        // scene's, so colours that stay keep their indexes and the palette chunk stays small.
        Palette6 palette =
            Align(BuildPalette(scenes[s], true, entries), previous, o.firstEntry, o.endEntry);
        PaletteMapper mapper(palette, o.firstEntry, o.endEntry);
        const size_t end = s + 1 < starts.size() ? starts[s + 1] : rgb.size();
        for (size_t i = starts[s]; i < end; ++i) {
            // Mapping progress continues on from the count reached by the scene search.
            progress(rgb.size() + i);
            out[i].pixels = o.dither ? mapper.mapDithered(rgb[i], width) : mapper.map(rgb[i]);
            // Every frame of a scene carries the same palette, which is how PaletteStarts finds
            // the scene boundaries.
            out[i].palette6 = palette;
        }
        previous = palette;
    }
    progress(steps);
    return out;
}

std::vector<size_t> PaletteStarts(const std::vector<Picture>& pictures) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < pictures.size(); ++i)
        if (i == 0 || pictures[i].palette6 != pictures[i - 1].palette6) starts.push_back(i);
    return starts;
}

} // namespace korva::writer
