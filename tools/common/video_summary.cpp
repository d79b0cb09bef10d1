/*
 * Opens a video once, copies its header fields and frame table into a VideoSummary, derives the
 * counts, sizes, data rates and how much of the file is present, then closes it. SummaryText and
 * SummaryJson only format that summary, the text form optionally with a frame table. Throughout, a
 * frame type byte has bit 0 for a palette and bit 1 + t for track t.
 */
#include "tools/common/video_summary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "decoder/korva.h"
#include "tools/common/open_problem.h"

namespace korva::tools {

namespace {

// Formats one number with a printf pattern into a 64-byte buffer.
std::string Format(const char* f, double v) {
    char text[64];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Gives, for example, "22050 Hz, 8-bit, mono, raw".
std::string TrackText(const TrackSummary& t) {
    return std::to_string(t.rate) + " Hz, " + std::to_string(t.bits) + "-bit, " +
           (t.channels == 2 ? "stereo" : "mono") + ", " + (t.compressed ? "compressed" : "raw");
}

// What a frame carries besides its picture, as words.
std::vector<std::string> FrameContents(uint8_t type) {
    std::vector<std::string> words;
    if (type & 1) words.push_back("palette");
    for (unsigned t = 0; t < 7; ++t)
        if (type & (2u << t)) words.push_back("track " + std::to_string(t));
    return words;
}

// One row a frame, each column as wide as its widest entry: numbers to the right, words
// to the left.
std::string FrameTable(const VideoSummary& s) {
    // The header is row 0, so row r describes frame r - 1.
    std::vector<std::array<std::string, 4>> rows{{"frame", "bytes", "palette", "tracks"}};
    for (uint32_t i = 0; i < s.entries; ++i) {
        std::string tracks;
        for (unsigned t = 0; t < 7; ++t)
            if (s.frameTypes[i] & (2u << t)) {
                if (!tracks.empty()) tracks += ',';
                tracks += char('0' + t);
            }
        rows.push_back({std::to_string(i), std::to_string(s.frameSizes[i]),
                        (s.frameTypes[i] & 1) ? "yes" : "no", tracks.empty() ? "-" : tracks});
    }
    std::array<size_t, 4> width{};
    for (const auto& row : rows)
        for (size_t c = 0; c < 4; ++c) width[c] = std::max(width[c], row[c].size());
    std::ostringstream o;
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        std::string line;
        for (size_t c = 0; c < 4; ++c) {
            const std::string pad(width[c] - row[c].size(), ' ');
            // Columns 0 and 1 (frame, bytes) pad on the left and the others on the right, each
            // followed by two spaces that are trimmed at line end.
            line += c < 2 ? pad + row[c] : row[c] + pad;
            line += "  ";
        }
        // Marks the table entry whose index equals the frame count, the one beyond the frames that
        // are counted.
        if (r > 0 && r - 1 == s.frames) line += "ring frame";
        while (!line.empty() && line.back() == ' ') line.pop_back();
        o << line << "\n";
    }
    return o.str();
}

} // namespace

VideoSummary SummariseVideo(const std::string& path) {
    Korva* k = KorvaOpen(path.c_str(), 0, 0xFFFFFFFFu);
    if (!k) throw std::runtime_error(CannotOpen(path));
    VideoSummary s;
    s.path = path;
    s.fileBytes = k->FileBytes;
    s.width = k->Width;
    s.height = k->Height;
    s.interlaced = k->Flags & KORVA_OPEN_INTERLACED;
    s.doubled = k->Flags & KORVA_OPEN_DOUBLED;
    // An interlaced or doubled picture stores half its rows, so a 240-row picture keeps 120.
    s.storedHeight = s.interlaced || s.doubled ? k->Height / 2 : k->Height;
    s.frames = k->Frames;
    s.entries = k->TableEntries;
    s.frameTiming = k->FrameTiming;
    s.framePeriod = k->FramePeriod;
    s.headerFlags = k->HeaderFlags;
    s.ringFrame = k->HeaderFlags & KORVA_RING_FRAME;
    s.treeBlockSize = k->TreeBlockSize;
    s.treeSizes = {k->PatternTreeSize, k->ColourTreeSize, k->FullTreeSize, k->TypeTreeSize};
    s.frameSizes.assign(k->FrameSizes, k->FrameSizes + s.entries);
    s.frameTypes.assign(k->FrameTypes, k->FrameTypes + s.entries);
    for (unsigned t = 0; t < 7; ++t) {
        const uint32_t f = k->AudioFormat[t];
        // Bit 30 of the format word marks a present track; bit 31 means compressed, with rate,
        // depth and channels read as in the other tools.
        if (!(f & (1u << 30))) continue;
        TrackSummary ts{t,
                        f & 0xFFFFFF,
                        f & (1u << 29) ? 16u : 8u,
                        f & (1u << 28) ? 2u : 1u,
                        bool(f & (1u << 31)),
                        k->AudioChunkMax[t],
                        0};
        // Counts the frames whose type has bit 1 + t set, which are the chunks of track t.
        for (uint8_t type : s.frameTypes) ts.chunks += (type >> (1 + t)) & 1;
        s.tracks.push_back(ts);
    }
    for (uint8_t type : s.frameTypes) s.paletteFrames += type & 1;
    // Counts entries whose data ends inside the file, starting from 104 plus 5 bytes an entry plus
    // the tree block. For example, 3 entries, a 100-byte tree block, 1000-byte frames and a
    // 2500-byte file give a start of 219 and ends of 1219, 2219 and 3219, so 2 entries are
    // complete.
    uint64_t end = 104 + uint64_t(s.entries) * 5 + s.treeBlockSize;
    while (s.completeEntries < s.entries && (end += s.frameSizes[s.completeEntries]) <= s.fileBytes)
        ++s.completeEntries;

    s.totalFrameBytes = k->FrameDataBytes;
    s.largestFrame = k->LargestFrameSize;
    s.averageFrame = k->AverageFrameSize;
    s.smallestFrame = *std::min_element(s.frameSizes.begin(), s.frameSizes.end());
    // The frame period is in hundredths of a millisecond, as SummaryText shows it, so 4000 gives
    // 25 frames a second. An untimed file counts as 100000, and the result never falls below 1.
    s.framesPerSecond = std::max<uint32_t>(s.framePeriod ? 100000 / s.framePeriod : 100000, 1);
    // For example, 250 frames at a period of 4000 last 10.0 s.
    s.seconds = double(s.frames) * s.framePeriod / 100000.0;
    // Average bytes a frame times frames a second; 0 for an untimed file.
    s.averageRate =
        s.framePeriod ? double(s.totalFrameBytes) / s.entries * 100000.0 / s.framePeriod : 0;
    s.playerPeakBytes = k->PeakSecondBytes;
    // Made to count from 0, since the decoder's count starts at 1.
    s.playerPeakFrame = k->PeakSecondFrame - 1;
    // A file shorter than a second is one window of all its frames.
    const uint32_t window = std::min(s.framesPerSecond, s.entries);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < s.entries; ++i) {
        sum += s.frameSizes[i];
        // Once the window holds window frames, its sum is recorded and the oldest frame leaves it,
        // so secondWindows[j] sums frames j to j + window - 1. For example, sizes 5, 7, 3 and 9
        // with a window of 2 give 12, 10 and 12.
        if (i + 1 >= window) {
            s.secondWindows.push_back(sum);
            sum -= s.frameSizes[i + 1 - window];
        }
    }
    // The strict comparison keeps the earliest of equal peaks, so 12, 10, 12 peaks at frame 0.
    for (size_t i = 0; i < s.secondWindows.size(); ++i)
        if (s.secondWindows[i] > s.peakSecondBytes) {
            s.peakSecondBytes = s.secondWindows[i];
            s.peakSecondFrame = uint32_t(i);
        }

    s.preload = k->Flags & KORVA_OPEN_PRELOAD;
    s.readBuffer = k->ReadBufferSize;
    s.readAhead = k->ExtraBufferSize;
    KorvaClose(k);
    return s;
}

// One labelled line per topic; the lines for an early end, the data rate and the player's sizing
// appear only when they apply.
std::string SummaryText(const VideoSummary& s, bool listFrames) {
    std::ostringstream o;
    o << s.path << ": " << s.fileBytes << " bytes\n";
    o << "picture:     " << s.width << " x " << s.height;
    if (s.interlaced) o << " (" << s.storedHeight << " rows stored, shown interlaced)";
    if (s.doubled) o << " (" << s.storedHeight << " rows stored, shown doubled)";
    o << "\n";
    o << "frames:      " << s.frames << (s.ringFrame ? " and a ring frame" : "") << ", "
      << s.paletteFrames << " with a palette\n";
    o << "timing:      " << s.frameTiming;
    if (s.framePeriod)
        o << " (" << Format("%.4g", s.framePeriod / 100.0) << " ms a frame, "
          << Format("%.4g", 100000.0 / s.framePeriod) << " frames per second)\n";
    else
        o << " (untimed)\n";
    o << "duration:    " << Format("%.3f", s.seconds) << " s\n";
    o << "trees:       " << s.treeBlockSize << " bytes; node arrays " << s.treeSizes[0] << ", "
      << s.treeSizes[1] << ", " << s.treeSizes[2] << ", " << s.treeSizes[3] << " bytes\n";
    if (s.tracks.empty()) o << "tracks:      none\n";
    for (const TrackSummary& t : s.tracks)
        o << "track " << t.number << ":     " << TrackText(t) << "; " << t.chunks
          << " chunks, largest " << t.chunkMax << " bytes\n";
    o << "frame sizes: smallest " << s.smallestFrame << ", average " << s.averageFrame
      << ", largest " << s.largestFrame << " bytes; " << s.totalFrameBytes << " in all\n";
    // completeEntries + 1 counts from 1 and names the first entry that does not fit.
    if (s.completeEntries < s.entries)
        o << "ends early:  frame " << s.completeEntries + 1 << " of " << s.entries
          << " is cut off; the file stops at byte " << s.fileBytes << "\n";
    if (s.framePeriod) {
        // The same window as in SummariseVideo, so the range shown matches the frames that were
        // summed.
        const uint32_t window = std::min(s.framesPerSecond, s.entries);
        o << "data rate:   average " << uint64_t(s.averageRate + 0.5) << " bytes/s; peak second "
          << s.peakSecondBytes << " bytes from frame " << s.peakSecondFrame << " (frames "
          << s.peakSecondFrame << "-" << s.peakSecondFrame + window - 1 << ")\n";
    }
    if (s.preload)
        o << "buffering:   preloaded (" << s.readBuffer << " bytes)\n";
    else
        o << "buffering:   read-ahead ring of " << s.readAhead << " bytes, read buffer of "
          << s.readBuffer << " bytes\n";
    if (s.framePeriod)
        o << "             sized by the player's peak second: " << s.playerPeakBytes
          << " bytes from frame " << s.playerPeakFrame
          << "\n             (it leaves out the first and the last second; korvaplay /S "
             "shows it,\n             counting frames from 1)\n";
    if (listFrames) o << FrameTable(s);
    return o.str();
}

// Writes JSON by hand in a fixed key order; strings go through JsonString and numbers are written
// directly.
std::string SummaryJson(const VideoSummary& s) {
    std::ostringstream o;
    o << "{\n";
    o << "  \"file\": " << JsonString(s.path) << ",\n";
    o << "  \"fileBytes\": " << s.fileBytes << ",\n";
    o << "  \"width\": " << s.width << ",\n";
    o << "  \"height\": " << s.height << ",\n";
    o << "  \"storedHeight\": " << s.storedHeight << ",\n";
    o << "  \"frames\": " << s.frames << ",\n";
    o << "  \"endsEarly\": " << (s.completeEntries < s.entries ? "true" : "false") << ",\n";
    o << "  \"completeEntries\": " << s.completeEntries << ",\n";
    o << "  \"ringFrame\": " << (s.ringFrame ? "true" : "false") << ",\n";
    o << "  \"interlaced\": " << (s.interlaced ? "true" : "false") << ",\n";
    o << "  \"doubled\": " << (s.doubled ? "true" : "false") << ",\n";
    o << "  \"frameTiming\": " << s.frameTiming << ",\n";
    o << "  \"framePeriod\": " << s.framePeriod << ",\n";
    o << "  \"seconds\": " << Format("%.6f", s.seconds) << ",\n";
    o << "  \"treeBlockSize\": " << s.treeBlockSize << ",\n";
    o << "  \"treeSizes\": [" << s.treeSizes[0] << ", " << s.treeSizes[1] << ", " << s.treeSizes[2]
      << ", " << s.treeSizes[3] << "],\n";
    o << "  \"tracks\": [";
    for (size_t i = 0; i < s.tracks.size(); ++i) {
        const TrackSummary& t = s.tracks[i];
        o << (i ? ",\n" : "\n") << "    {\"track\": " << t.number << ", \"rate\": " << t.rate
          << ", \"bits\": " << t.bits << ", \"channels\": " << t.channels
          << ", \"compressed\": " << (t.compressed ? "true" : "false")
          << ", \"chunkMax\": " << t.chunkMax << ", \"chunks\": " << t.chunks << "}";
    }
    // An empty list closes as "[]" on the same line.
    o << (s.tracks.empty() ? "],\n" : "\n  ],\n");
    o << "  \"paletteFrames\": " << s.paletteFrames << ",\n";
    o << "  \"totalFrameBytes\": " << s.totalFrameBytes << ",\n";
    o << "  \"smallestFrame\": " << s.smallestFrame << ",\n";
    o << "  \"averageFrame\": " << s.averageFrame << ",\n";
    o << "  \"largestFrame\": " << s.largestFrame << ",\n";
    o << "  \"averageRate\": " << Format("%.1f", s.averageRate) << ",\n";
    o << "  \"peakSecondBytes\": " << s.peakSecondBytes << ",\n";
    o << "  \"peakSecondFrame\": " << s.peakSecondFrame << ",\n";
    o << "  \"buffering\": {\"preload\": " << (s.preload ? "true" : "false")
      << ", \"readBuffer\": " << s.readBuffer << ", \"readAhead\": " << s.readAhead
      << ", \"playerPeakSecondBytes\": " << s.playerPeakBytes
      << ", \"playerPeakSecondFrame\": " << s.playerPeakFrame << "},\n";
    o << "  \"frameSizes\": [";
    for (size_t i = 0; i < s.frameSizes.size(); ++i) o << (i ? ", " : "") << s.frameSizes[i];
    // What each frame carries besides its picture, as words ("palette", "track 2"), and
    // as the file's type bits (bit 0 palette, bit 1 + t track t).
    o << "],\n  \"frameTypes\": [";
    for (size_t i = 0; i < s.frameTypes.size(); ++i) {
        o << (i ? ", " : "") << "[";
        const std::vector<std::string> words = FrameContents(s.frameTypes[i]);
        for (size_t w = 0; w < words.size(); ++w) o << (w ? ", " : "") << JsonString(words[w]);
        o << "]";
    }
    o << "],\n  \"frameTypeBits\": [";
    for (size_t i = 0; i < s.frameTypes.size(); ++i)
        o << (i ? ", " : "") << unsigned(s.frameTypes[i]);
    o << "]\n}\n";
    return o.str();
}

} // namespace korva::tools
