// What korvainfo tells about a video: header, tracks, frame sizes, data rates and the
// buffering that KorvaOpen chooses for it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korva::tools {

struct TrackSummary {
    unsigned number = 0;
    uint32_t rate = 0;
    unsigned bits = 8, channels = 1;
    bool compressed = false;
    uint32_t chunkMax = 0; // largest decoded chunk, from the header
    uint32_t chunks = 0;   // frames that carry a chunk of the track
};

struct VideoSummary {
    std::string path;
    uint64_t fileBytes = 0;
    uint32_t width = 0, height = 0, storedHeight = 0; // height as shown
    uint32_t frames = 0, entries = 0;                 // entries: frames + the ring frame
    int32_t frameTiming = 0;
    uint32_t framePeriod = 0; // 10-microsecond units
    uint32_t headerFlags = 0;
    bool ringFrame = false, interlaced = false, doubled = false;
    uint32_t treeBlockSize = 0;
    std::array<uint32_t, 4> treeSizes{}; // pattern, colour pair, full block, type
    std::vector<TrackSummary> tracks;
    std::vector<uint32_t> frameSizes;
    // Entries whose data lies whole in the file: fewer than `entries` when the file ends
    // early (cut short in a copy or a download).
    uint32_t completeEntries = 0;
    std::vector<uint8_t> frameTypes;
    uint32_t paletteFrames = 0;

    double seconds = 0; // Frames x frame period
    uint64_t totalFrameBytes = 0;
    uint32_t smallestFrame = 0, largestFrame = 0, averageFrame = 0;
    uint32_t framesPerSecond = 0; // the decoder's whole frames per second, at least 1
    double averageRate = 0;       // bytes a second
    // The highest one-second window of frames over the whole file, by its first frame
    // (from 0, the first window counted).
    uint64_t peakSecondBytes = 0;
    uint32_t peakSecondFrame = 0;
    // The figure the player sizes its read-ahead by and its summary reports: the same
    // window, but the first and the last are never counted. Frame from 0.
    uint32_t playerPeakBytes = 0, playerPeakFrame = 0;
    // Bytes of each one-second window of frames, by its first frame.
    std::vector<uint64_t> secondWindows;

    bool preload = false;
    uint32_t readBuffer = 0, readAhead = 0;
};

// Opens the file with KorvaOpen (no tracks) and reads everything off the record. Throws
// std::runtime_error when the decoder refuses the file.
VideoSummary SummariseVideo(const std::string& path);

std::string SummaryText(const VideoSummary& s, bool listFrames);
std::string SummaryJson(const VideoSummary& s);

} // namespace korva::tools
