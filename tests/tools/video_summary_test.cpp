/*
 * Checks SummariseVideo, which reads a Korva video into counts, frame sizes, per-track audio
 * figures, one-second byte windows and peaks. It also checks SummaryText, SummaryJson and
 * WriteRatePlot, which present that summary. Sized builds each video in memory with
 * writer::WriteVideo, and the test writes it to a temporary file. The summary is compared three
 * ways: with the decoder's own figures from KorvaOpen, with window sums recomputed from
 * s.frameSizes, and with fixed fragments of the text and JSON output. Files cut short must report
 * the first incomplete frame, and files the decoder refuses must throw.
 */
#include "tools/common/video_summary.h"

#include <gtest/gtest.h>

#include "decoder/korva.h"
#include "temp_folder.h"
#include "tests/support/files.h"
#include "tools/common/png_file.h"
#include "tools/korvainfo/rate_plot.h"
#include "tools/writer/audio_writer.h"
#include "tools/writer/video_writer.h"

namespace korva::tools {
namespace {

// A video whose frame sizes are known: solid frames padded with raw video bytes.
std::vector<uint8_t> Sized(const std::vector<uint32_t>& videoBytes, int32_t timing, bool ring) {
    writer::Video v;
    v.width = 8;
    v.height = 8;
    v.frameTiming = timing;
    // With the ring flag the last entry is the ring frame; for example, 11 entries give 10 frames.
    v.headerFlags = ring ? writer::kRingFrame : 0;
    // Only track 2 exists, as 11025 Hz 16-bit mono raw, which is the text the summary must print.
    v.audioFormat[2] = 11025 | writer::kAudioExists | writer::kAudio16Bit;
    for (size_t i = 0; i < videoBytes.size(); ++i) {
        writer::Frame f;
        f.rawVideo = std::vector<uint8_t>(videoBytes[i], 0);
        // Only odd entries carry 40 bytes of track-2 audio; with 11 entries that is indexes 1, 3,
        // 5, 7 and 9, giving 5 chunks of at most 40 bytes.
        if (i % 2) f.audio[2] = std::vector<uint8_t>(40, 0);
        // Only entry 0 has a palette, so paletteFrames is 1 and the first frame's types list only
        // "palette".
        if (i == 0) f.palette = std::vector<uint8_t>{0xFF, 0xFF};
        v.frames.push_back(f);
    }
    v.trees[writer::TypeTree].weights = {{3, 1}};
    return writer::WriteVideo(v);
}

TEST(VideoSummary, SizesRatesAndBufferingAreTheDecodersOwn) {
    // Eleven entries with a ring frame give 10 frames; the sizes 4000 and 400 make the heavy
    // windows stand out.
    const std::vector<uint32_t> sizes = {400, 40, 40, 4000, 40, 40, 40, 40, 40, 40, 400};
    test::TempFile file(Sized(sizes, 200, true)); // 5 frames a second
    VideoSummary s = SummariseVideo(file.path());

    Korva* k = KorvaOpen(file.c_str(), 0, 0xFFFFFFFFu);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(s.playerPeakBytes, k->PeakSecondBytes);
    // The decoder numbers the peak frame one higher than the summary does.
    EXPECT_EQ(s.playerPeakFrame + 1, k->PeakSecondFrame);
    EXPECT_EQ(s.preload, bool(k->Flags & KORVA_OPEN_PRELOAD));
    EXPECT_EQ(s.largestFrame, k->LargestFrameSize);
    KorvaClose(k);

    EXPECT_EQ(s.frames, 10u);
    EXPECT_EQ(s.entries, 11u);
    EXPECT_TRUE(s.ringFrame);
    // Ten frames at 5 a second make 2.0 seconds.
    EXPECT_DOUBLE_EQ(s.seconds, 2.0);
    EXPECT_EQ(s.framesPerSecond, 5u);
    EXPECT_EQ(s.paletteFrames, 1u);
    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_EQ(s.tracks[0].number, 2u);
    EXPECT_EQ(s.tracks[0].bits, 16u);
    EXPECT_EQ(s.tracks[0].chunks, 5u);
    EXPECT_EQ(s.tracks[0].chunkMax, 40u);
    // One window per start from 0 to 6, five frames each.
    ASSERT_EQ(s.secondWindows.size(), 7u);
    // Window 0 covers entries 0 to 4 and window 1 covers 1 to 5, so their difference is entry 0
    // minus entry 5.
    EXPECT_EQ(s.secondWindows[0] - s.secondWindows[1], uint64_t(s.frameSizes[0]) - s.frameSizes[5]);
    EXPECT_EQ(s.smallestFrame, *std::min_element(s.frameSizes.begin(), s.frameSizes.end()));

    // With true, the text also carries the per-frame list checked in the column test.
    const std::string text = SummaryText(s, true);
    for (const std::string& part :
         std::vector<std::string>{"10 and a ring frame", "track 2:", "11025 Hz, 16-bit, mono, raw",
                                  "peak second " + std::to_string(s.peakSecondBytes)})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    const std::string json = SummaryJson(s);
    EXPECT_NE(json.find("\"frames\": 10,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"frameSizes\": [" + std::to_string(s.frameSizes[0]) + ", "),
              std::string::npos);
    // What each frame carries, in words and as the file's bits.
    EXPECT_NE(json.find("\"frameTypes\": [[\"palette\"], [\"track 2\"], [], [\"track 2\"], "),
              std::string::npos)
        << json;
    // Encodes the same contents as numbers: palette alone gives 1, track 2 alone gives 8, and
    // nothing gives 0.
    EXPECT_NE(json.find("\"frameTypeBits\": [1, 8, 0, 8, "), std::string::npos) << json;
}

TEST(VideoSummary, PeakSecondIsTheHighestWindowAndThePlayersFigureStandsApart) {
    // Five frames a second. The player's figure never counts the first or the last window.
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes;
        uint32_t frame, playerFrame; // first frames, from 0
    } cases[] = {
        {"heaviest at the start", {4000, 400, 40, 40, 40, 40, 40, 40, 40, 40}, 0, 1},
        {"heaviest at the end", {40, 40, 40, 40, 40, 40, 40, 40, 400, 4000}, 5, 4},
        {"heaviest inside", {40, 40, 40, 4000, 40, 400, 40, 40, 40, 40}, 1, 1},
    };
    // In the "inside" case, the windows starting at 1, 2 and 3 all hold both 4000 and 400 and are
    // equal. Frame 1 is expected, so the earliest window wins a tie. At the end, the player
    // excludes window 5 and settles on window 4, which still holds the 400.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFile file(Sized(c.sizes, 200, false));
        const VideoSummary s = SummariseVideo(file.path());
        // Recomputes a window from the summary's own sizes as five entries from first, matching
        // the five frames a second that timing 200 gives.
        const auto window = [&](uint32_t first) {
            uint64_t sum = 0;
            for (uint32_t i = first; i < first + 5; ++i) sum += s.frameSizes[i];
            return sum;
        };
        EXPECT_EQ(s.peakSecondFrame, c.frame);
        EXPECT_EQ(s.peakSecondBytes, window(c.frame));
        EXPECT_EQ(s.playerPeakFrame, c.playerFrame);
        EXPECT_EQ(s.playerPeakBytes, window(c.playerFrame));
        const std::string text = SummaryText(s, false);
        EXPECT_NE(text.find("peak second " + std::to_string(window(c.frame)) +
                            " bytes from frame " + std::to_string(c.frame)),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("player's peak second: " + std::to_string(window(c.playerFrame)) +
                            " bytes from frame " + std::to_string(c.playerFrame)),
                  std::string::npos)
            << text;
        const std::string json = SummaryJson(s);
        EXPECT_NE(json.find("\"peakSecondFrame\": " + std::to_string(c.frame) + ","),
                  std::string::npos);
        EXPECT_NE(json.find("\"playerPeakSecondBytes\": " + std::to_string(window(c.playerFrame))),
                  std::string::npos);
    }
    // Shorter than a second: the one window holds every frame.
    test::TempFile shortFile(Sized({100, 200, 300}, 200, false));
    const VideoSummary s = SummariseVideo(shortFile.path());
    EXPECT_EQ(s.peakSecondFrame, 0u);
    EXPECT_EQ(s.peakSecondBytes, s.totalFrameBytes);
}

TEST(VideoSummary, FrameListColumnsLineUp) {
    // Sizes run from 4 to 40000, so the number columns hold values of very different widths.
    test::TempFile file(Sized({5, 40000, 40, 400, 4000, 40, 40, 40, 40, 40, 4}, 200, true));
    const VideoSummary s = SummariseVideo(file.path());
    const std::string text = SummaryText(s, true);
    std::vector<std::string> rows;
    // Collects every line from the header row to the end of the text.
    for (size_t at = text.find("frame  "); at < text.size();) {
        const size_t end = text.find('\n', at);
        rows.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The header plus 11 entries, the last being the ring frame.
    ASSERT_EQ(rows.size(), 12u) << text;
    // Numbers end, and words start, in the same column on every row.
    const auto column = [](const std::string& row, size_t n) {
        size_t at = 0;
        for (size_t i = 0; i <= n; ++i) {
            at = row.find_first_not_of(' ', at);
            if (i < n) at = row.find(' ', at);
        }
        return at;
    };
    // Numbers must end under the end of "frame" and "bytes", while the palette and tracks words
    // must start under their headings.
    const size_t framesEnd = rows[0].find("frame") + 5, bytesEnd = rows[0].find("bytes") + 5;
    const size_t palette = rows[0].find("palette"), tracks = rows[0].find("tracks");
    for (size_t r = 1; r < rows.size(); ++r) {
        SCOPED_TRACE(rows[r]);
        EXPECT_EQ(rows[r].find(' ', column(rows[r], 0)), framesEnd);
        EXPECT_EQ(rows[r].find(' ', column(rows[r], 1)), bytesEnd);
        EXPECT_EQ(column(rows[r], 2), palette);
        EXPECT_EQ(column(rows[r], 3), tracks);
    }
    EXPECT_NE(rows.back().find("ring frame"), std::string::npos);
}

TEST(RatePlot, IsAPngOfTheFixedSize) {
    test::TempFile file(Sized({100, 200, 300, 50, 50, 50, 50}, 100, false));
    test::TempFolder dir;
    WriteRatePlot(SummariseVideo(file.path()), dir / "plot.png");
    PngPicture p = ReadPng(dir / "plot.png");
    EXPECT_EQ(p.width, uint32_t(kPlotWidth));
    EXPECT_EQ(p.height, uint32_t(kPlotHeight));
    // Requires that not every byte is 255, so the plot is not one flat value.
    EXPECT_NE(std::count(p.pixels.begin(), p.pixels.end(), 255), ptrdiff_t(p.pixels.size()))
        << "something is drawn";
}

TEST(VideoSummary, AFileCutShortSaysWhichFrameIsCutOff) {
    const std::vector<uint32_t> sizes = {400, 40, 40, 4000, 40, 40};
    // Six entries with a ring frame; the whole file is summarised first to learn the last entry's
    // size.
    const std::vector<uint8_t> whole = Sized(sizes, 200, true);
    const test::TempFile wholeFile(whole);
    const VideoSummary complete = SummariseVideo(wholeFile.path());
    EXPECT_EQ(complete.completeEntries, 6u);
    EXPECT_EQ(SummaryText(complete, false).find("ends early"), std::string::npos);
    // Cutting 1 byte loses the last frame; cutting one byte more than it loses two.
    struct Case {
        size_t cut;
        uint32_t complete;
    };
    // Cutting 1 byte breaks entry 6, leaving 5 complete. Cutting the last entry's size plus one
    // reaches into entry 5, leaving 4.
    for (const Case c : {Case{1, 5}, Case{complete.frameSizes.back() + 1, 4}}) {
        SCOPED_TRACE(c.cut);
        std::vector<uint8_t> bytes(whole.begin(), whole.end() - long(c.cut));
        const test::TempFile cutFile(bytes);
        const VideoSummary s = SummariseVideo(cutFile.path());
        EXPECT_EQ(s.completeEntries, c.complete) << c.cut;
        // Frames are counted from 1 here; for example, 5 complete entries report "frame 6 of 6".
        EXPECT_NE(SummaryText(s, false).find("ends early:  frame " +
                                             std::to_string(c.complete + 1) + " of 6 is cut off"),
                  std::string::npos);
        EXPECT_NE(SummaryJson(s).find("\"endsEarly\": true"), std::string::npos);
    }
}

TEST(VideoSummary, FilesTheDecoderRefusesAreErrors) {
    // 200 'x' bytes are not a video header, and the next path cannot be opened at all.
    test::TempFile garbage(std::vector<uint8_t>(200, 'x'));
    EXPECT_THROW(SummariseVideo(garbage.path()), std::runtime_error);
    EXPECT_THROW(SummariseVideo("/nonexistent/none.krv"), std::runtime_error);
}

} // namespace
} // namespace korva::tools
