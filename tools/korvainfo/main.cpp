// korvainfo: tells what a Korvane video holds and how it reads.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "tools/common/command_line.h"
#include "tools/common/video_summary.h"
#include "tools/korvainfo/rate_plot.h"

int main(int argc, char** argv) {
    CLI::App app{"Shows a Korvane video's header, tracks, frame count, duration, frame sizes, "
                 "average data rate and peak second (the most bytes in one second of frames, "
                 "from any frame), and the buffering the player chooses for it (sized by its "
                 "own peak second, which leaves out the first and the last second).\n"
                 "Frames are numbered from 0, as --frames lists them.",
                 "korvainfo"};
    app.set_version_flag("--version", std::string("korvainfo ") + KORVA_VERSION);
    std::string input, plot;
    bool json = false, listFrames = false;
    app.add_option("file", input, "the video")->required();
    app.add_flag("--json", json,
                 "print the same as JSON, with every frame's size and what it carries");
    app.add_flag("--frames", listFrames, "list every frame's size, palette and tracks");
    app.add_option("--plot", plot,
                   "draw the data rate into FILE (a PNG): bytes of each frame, bytes in the "
                   "second from each frame, the average and the peak second")
        ->type_name("FILE");
    // A status from ParseCommandLine ends the run with that exit code before the file is opened.
    if (const auto status = korva::tools::ParseCommandLine(app, argc, argv)) return *status;
    try {
        const korva::tools::VideoSummary s = korva::tools::SummariseVideo(input);
        const std::string text =
            json ? korva::tools::SummaryJson(s) : korva::tools::SummaryText(s, listFrames);
        // The report is printed and the plot written before the truncation check, so a cut-off
        // file still gets both and then exits with 1.
        std::fputs(text.c_str(), stdout);
        if (!plot.empty()) korva::tools::WriteRatePlot(s, plot);
        if (s.completeEntries < s.entries) {
            // The frame is counted from one here. With 10 complete entries out of 12, the message
            // says "frame 11 of 12", which is frame 10 in the 0-based --frames list.
            std::fprintf(stderr, "korvainfo: %s ends early: frame %u of %u is cut off\n",
                         input.c_str(), s.completeEntries + 1, s.entries);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvainfo: %s\n", e.what());
        return 1;
    }
}
