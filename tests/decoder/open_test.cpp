// KorvaOpen's three forms, its flags, its statistics and its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "tests/support/clip.h"

namespace korva::test {
namespace {

writer::Video Small(uint32_t frames = 4, uint32_t headerFlags = 0) {
    std::vector<std::vector<writer::Run>> runs;
    for (uint32_t f = 0; f < frames; ++f) runs.push_back(RunsOf(writer::Solid, 4, uint8_t(f + 1)));
    writer::Video v = VideoOf(8, 8, runs);
    v.headerFlags = headerFlags;
    return v;
}

void Put32(std::vector<uint8_t>& image, size_t at, uint32_t v) {
    std::memcpy(&image[at], &v, 4);
}

// The video is embedded at byte 1000 between filler bytes (1000 + size + 777 in all), so KorvaOpen
// must take the descriptor's current position as the start of the video and must not read the
// filler as header.
TEST(Open, FromADescriptorInsideALargerFileLeavesItOpen) {
    auto image = writer::WriteVideo(Small());
    std::vector<uint8_t> outer(1000 + image.size() + 777, 0x55);
    std::copy(image.begin(), image.end(), outer.begin() + 1000);
    TempFile file(outer);
    int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
    // Each of the two values of the third argument opens the same embedded video and plays it.
    for (uint32_t extra : {0xFFFFFFFFu, 8192u}) {
        ::lseek(fd, 1000, SEEK_SET);
        Korva* k = KorvaOpen(&fd, KORVA_OPEN_HANDLE, extra);
        ASSERT_NE(k, nullptr);
        std::vector<uint8_t> picture(64);
        KorvaSetOutput(k, 0, 0, 8, 8, picture.data(), 0);
        for (int f = 0; f < 6; ++f) { // twice round: frame 0 is found again inside the file
            KorvaDecodeFrame(k);
            // Byte 63 is the bottom-right pixel of the 8x8 output with pitch 8. Frame f is painted
            // colour f+1, so after frame 3 wraps to 0 the expected colour is 1 again.
            EXPECT_EQ(picture[63], k->CurrentFrame + 1);
            KorvaAdvanceFrame(k);
        }
        KorvaClose(k);
        EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the caller's descriptor stays open";
    }
    ::close(fd);
}

TEST(Open, IntoCallerMemoryByNameOrDescriptor) {
    TempFile file(writer::WriteVideo(Small()));
    // With KORVA_OPEN_CALLER_MEMORY the first argument is both the input and the storage for the
    // record. Here it holds the file name, and it is static and sized and aligned for Korva.
    alignas(16) static uint8_t memory[sizeof(Korva)];
    std::strcpy(reinterpret_cast<char*>(memory), file.c_str());
    Korva* k = KorvaOpen(memory, KORVA_OPEN_CALLER_MEMORY, 0xFFFFFFFFu);
    ASSERT_EQ(static_cast<void*>(k), static_cast<void*>(memory));
    EXPECT_EQ(k->Frames, 4u);
    KorvaClose(k); // must not free the caller's memory

    int fd = ::open(file.c_str(), O_RDONLY);
    int32_t handle = fd;
    // For the descriptor form, a 32-bit descriptor replaces the name at the start of the same
    // memory, and KORVA_OPEN_HANDLE is added to the flags.
    std::memcpy(memory, &handle, 4);
    k = KorvaOpen(memory, KORVA_OPEN_CALLER_MEMORY | KORVA_OPEN_HANDLE, 0xFFFFFFFFu);
    ASSERT_EQ(static_cast<void*>(k), static_cast<void*>(memory));
    EXPECT_EQ(k->Width, 8u);
    KorvaClose(k);
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    ::close(fd);
}

TEST(Open, HeightModeFollowsFlagsOverTheFile) {
    struct Case {
        // file is the header flags written into the video, flags is the open flags, height is the
        // expected Height from 8 picture rows, and modeFlags is the mode bits expected in Flags.
        uint32_t file, flags, height, modeFlags;
    } cases[] = {
        {writer::kInterlaced, 0, 16, KORVA_OPEN_INTERLACED},
        {writer::kInterlaced, KORVA_OPEN_PLAIN_HEIGHT, 8, 0},
        {writer::kInterlaced, KORVA_OPEN_DOUBLED, 16, KORVA_OPEN_DOUBLED},
        {writer::kDoubled, 0, 16, KORVA_OPEN_DOUBLED},
        {0, KORVA_OPEN_INTERLACED, 16, KORVA_OPEN_INTERLACED},
        {writer::kInterlaced | writer::kDoubled, 0, 8, 0}, // both bits: neither mode
    };
    for (const auto& t : cases) {
        Clip c(Small(2, t.file), t.flags);
        ASSERT_NE(c.k, nullptr);
        EXPECT_EQ(c.k->Height, t.height) << t.file << " " << t.flags;
        // Masking with KORVA_OPEN_PLAIN_HEIGHT keeps only the mode bits. The open flags win over
        // the file's bits, for example an interlaced file opened with KORVA_OPEN_PLAIN_HEIGHT
        // keeps height 8.
        EXPECT_EQ(c.k->Flags & KORVA_OPEN_PLAIN_HEIGHT, t.modeFlags) << t.file << " " << t.flags;
    }
}

// A preloaded file has its whole frame data read at open: no descriptor is kept (-1), no extra
// ring is made, and the read buffer is exactly FrameDataBytes.
TEST(Open, SmallFilesArePreloadedAndCloseTheirFile) {
    Clip c(Small());
    ASSERT_NE(c.k, nullptr);
    EXPECT_TRUE(c.k->Flags & KORVA_OPEN_PRELOAD);
    EXPECT_EQ(c.k->FileHandle, -1);
    EXPECT_EQ(c.k->ExtraBufferSize, 0u);
    EXPECT_EQ(c.k->ReadBufferSize, c.k->FrameDataBytes);
}

TEST(Open, PeakSecondNeverStartsAtTheFirstOrEndsAtTheLastEntry) {
    // 10 entries at 5 frames a second: windows may start at entries 1 to 4 only.
    std::vector<std::vector<writer::Run>> runs;
    for (int f = 0; f < 10; ++f) runs.push_back(RunsOf(writer::Skip, 4));
    writer::Video v = VideoOf(8, 8, runs);
    v.frameTiming = 200;
    for (int f : {0, 9}) v.frames[f].rawVideo = std::vector<uint8_t>(4000, 0);
    v.frames[3].rawVideo = std::vector<uint8_t>(500, 0);
    v.frames[4].rawVideo = std::vector<uint8_t>(700, 0);
    writer::VideoLayout layout;
    Clip c(writer::WriteVideo(v, &layout));
    ASSERT_NE(c.k, nullptr);
    // Worked case: frames 3 and 4 (500 and 700 bytes) lie in the windows starting at 1, 2 and 3,
    // whose sums are equal. The strict > keeps the earliest, s = 1, reported 1-based as frame 2.
    uint32_t best = 0, start = 0;
    for (uint32_t s = 1; s <= 4; ++s) {
        uint32_t sum = 0;
        for (uint32_t i = s; i < s + 5; ++i) sum += layout.frameSizes[i];
        if (sum > best) best = sum, start = s;
    }
    EXPECT_EQ(c.k->PeakSecondBytes, best);
    EXPECT_EQ(c.k->PeakSecondFrame, start + 1);
    EXPECT_EQ(c.k->PeakSecondFrame, 2u);
    // The largest frame is still entry 0's 4000 bytes, even though no peak window may include it.
    EXPECT_EQ(c.k->LargestFrameSize, layout.frameSizes[0]);
}

TEST(Open, TrackWithoutDataIsLeftClosed) {
    writer::Video v = Small();
    v.audioFormat[3] = 11025; // rate but no "track exists" bit
    // Track 3 is requested. Since it has no data, no track bit is left set in Flags and there is
    // no primary track.
    Clip c(v, KORVA_OPEN_TRACK0 << 3);
    ASSERT_NE(c.k, nullptr);
    EXPECT_EQ(c.k->Flags & KORVA_OPEN_ALL_TRACKS, 0u);
    EXPECT_EQ(c.k->PrimaryTrack, -1);
}

TEST(Open, CorruptHeadersAreRefused) {
    const auto good = writer::WriteVideo(Small());
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"magic", 0, 0x3356524B},
        {"no frames", 12, 0},
        {"frames past the file", 12, 0x7FFFFFFF},
        {"tree block past the file", 52, 0xFFFFFFF0},
        {"tree size absurd", 56, 0x7FFFFFFF},
        {"width absurd", 4, 0x40000000},
        {"frame larger than the file", 104, 0x10000000},
        {"tree block cut short", 52, 0},
    };
    for (const auto& t : cases) {
        auto image = good;
        // Each case overwrites one 32-bit field of a valid image, in host byte order, at the
        // offset its name refers to. Every one must make the open fail.
        Put32(image, t.at, t.value);
        TempFile file(image);
        EXPECT_EQ(KorvaOpen(file.c_str(), 0, 0xFFFFFFFFu), nullptr) << t.name;
    }
    // Images cut to 0, 50, 104 or 110 bytes end inside the header or the tables and must also be
    // refused.
    for (size_t cut : {size_t{0}, size_t{50}, size_t{104}, size_t{110}}) {
        TempFile file(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
        EXPECT_EQ(KorvaOpen(file.c_str(), 0, 0xFFFFFFFFu), nullptr) << "cut at " << cut;
    }
    EXPECT_EQ(KorvaOpen("/nonexistent/video.krv", 0, 0), nullptr);
    int bad = -1;
    // A negative descriptor is refused like a missing file.
    EXPECT_EQ(KorvaOpen(&bad, KORVA_OPEN_HANDLE, 0), nullptr);
}

TEST(Open, MemoryInUseCountsWhatTheRecordHolds) {
    Clip c(Small());
    const uint32_t opened = c.k->MemoryInUse;
    EXPECT_GT(opened, sizeof(Korva));
    EXPECT_GE(c.k->PeakMemory, opened);
    c.Output();
    const uint32_t withOutput = c.k->MemoryInUse;
    EXPECT_GT(withOutput, opened);
    // A zero-size output with no buffer removes the output. Its memory is given back to the count
    // taken at open, while PeakMemory keeps the high mark.
    KorvaSetOutput(c.k, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(c.k->MemoryInUse, opened);
    EXPECT_GE(c.k->PeakMemory, withOutput);
}

} // namespace
} // namespace korva::test
