/*
 * Turns the frame arguments into an ordered list of PNG paths and reads those files into one
 * SourceFrames. ExpandFrameList replaces each folder with its .png files, sorted by NaturalLess.
 * ReadFrames then loads every path with ReadPng and checks that each frame has the first frame's
 * size. It fills the indexed list with per-frame 6-bit palettes when every PNG is a palette PNG,
 * and the rgb list otherwise. Palette pictures are held back until that choice is settled, and
 * they pass through ToRgb as soon as a true-colour frame appears.
 */
#include "tools/korvaenc/source_frames.h"

#include <algorithm>
#include <filesystem>

#include "tools/common/png_file.h"
#include "tools/writer/colour_quantiser.h"

namespace korva::tools {

namespace {

// Each palette index becomes three bytes, with component c of index i at palette[3*i + c]. A
// component past the end of the palette reads as 0, so with a 2-entry (6-byte) palette, index 5
// gives black.
std::vector<uint8_t> ToRgb(const PngPicture& p) {
    if (!p.indexed) return p.pixels;
    std::vector<uint8_t> rgb;
    rgb.reserve(p.pixels.size() * 3);
    for (uint8_t i : p.pixels)
        for (int c = 0; c < 3; ++c)
            rgb.push_back(3u * i + c < p.palette.size() ? p.palette[3 * i + c] : 0);
    return rgb;
}

} // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Numbers compare by value: without their leading zeros, the longer is larger.
            size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0') ++si;
            while (sj < b.size() && b[sj] == '0') ++sj;
            size_t ei = si, ej = sj;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            // The count of significant digits decides first. For "f010" against "f9", "10" has two
            // digits and "9" one, so "f9" sorts first.
            if (ei - si != ej - sj) return ei - si < ej - sj;
            // With equal digit counts, comparing the digit strings character by character gives
            // the same order as comparing their values.
            if (const int c = a.compare(si, ei - si, b, sj, ej - sj); c != 0) return c < 0;
            // Equal numbers continue past both digit runs, leading zeros included, so "f01x" and
            // "f1x" next compare their 'x'.
            i = ei;
            j = ej;
            continue;
        }
        // Comparing as unsigned char places bytes above 127 after ASCII, whatever the signedness
        // of char.
        if (a[i] != b[j]) return (unsigned char)a[i] < (unsigned char)b[j];
        ++i;
        ++j;
    }
    // The loop stops when one name runs out, and the shorter remainder sorts first, so "f1" comes
    // before "f1a".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b; // equal as numbers ("f1" and "f01"): one order all the same
}

std::vector<std::string> ExpandFrameList(const std::vector<std::string>& arguments) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const std::string& a : arguments) {
        std::error_code ec;
        // A path that is not a directory passes through unchanged, and so does one that cannot be
        // examined, because the error code turns that failure into false.
        if (!fs::is_directory(a, ec)) {
            out.push_back(a);
            continue;
        }
        std::vector<std::string> files;
        // Directory order is unspecified, which is why the list is sorted. An iteration error ends
        // the loop, sets ec and is thrown just after. Only the extensions ".png" and ".PNG" match,
        // so a name ending ".Png" is skipped.
        for (const auto& e : fs::directory_iterator(a, ec))
            if (e.path().extension() == ".png" || e.path().extension() == ".PNG")
                files.push_back(e.path().string());
        if (ec) throw std::runtime_error("cannot list " + a + ": " + ec.message());
        if (files.empty()) throw std::runtime_error(a + " holds no .png files");
        std::sort(files.begin(), files.end(), NaturalLess);
        out.insert(out.end(), files.begin(), files.end());
    }
    return out;
}

writer::SourceFrames ReadFrames(const std::vector<std::string>& paths,
                                std::vector<std::string>& warnings,
                                const std::function<void(size_t, size_t)>& progress) {
    writer::SourceFrames frames;
    std::vector<PngPicture> pictures;
    bool allIndexed = true;
    for (size_t i = 0; i < paths.size(); ++i) {
        // The callback receives the index of the frame about to be read, and then (total, total)
        // once the loop has finished.
        if (progress) progress(i, paths.size());
        PngPicture p = ReadPng(paths[i]);
        // The first frame fixes the size that every later frame must match. With no paths, nothing
        // is read and the result has an empty indexed list.
        if (i == 0) {
            frames.width = p.width;
            frames.height = p.height;
        } else if (p.width != frames.width || p.height != frames.height) {
            throw std::runtime_error(paths[i] + " is " + std::to_string(p.width) + " x " +
                                     std::to_string(p.height) + ", the first frame " +
                                     std::to_string(frames.width) + " x " +
                                     std::to_string(frames.height));
        }
        allIndexed = allIndexed && p.indexed;
        // True-colour frames are kept as they are; palette frames until it is clear that
        // all are palette frames.
        if (allIndexed) {
            pictures.push_back(std::move(p));
        } else {
            // At the first true-colour frame, the held palette frames are converted in their
            // order, so rgb stays in frame order. From then on allIndexed stays false and pictures
            // stays empty.
            for (const PngPicture& earlier : pictures) frames.rgb.push_back(ToRgb(earlier));
            pictures.clear();
            frames.rgb.push_back(ToRgb(p));
        }
    }
    if (progress) progress(paths.size(), paths.size());
    if (!allIndexed) return frames;

    // One palette carries over from frame to frame. It starts all zero, and each frame overwrites
    // only the components its PNG lists, up to the palette's size.
    writer::Palette6 palette{};
    bool rounded = false;
    for (PngPicture& p : pictures) {
        // Entries the PNG does not list keep the colours they had, so they cost nothing.
        for (size_t c = 0; c < p.palette.size() && c < palette.size(); ++c) {
            palette[c] = writer::Nearest6(p.palette[c]);
            // A component counts as rounded when scaling its 6-bit value back does not give the
            // PNG's 8-bit value.
            rounded = rounded || writer::Scale6(palette[c]) != p.palette[c];
        }
        // Each frame stores a copy of the palette as it stands after its own entries are applied.
        frames.indexed.push_back({std::move(p.pixels), palette});
    }
    if (rounded)
        warnings.push_back("palette colours were rounded to the file's 6-bit colour scale");
    return frames;
}

} // namespace korva::tools
