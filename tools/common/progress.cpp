/*
 * Draws one stderr line that is redrawn in place by returning to its start. Calls to update are
 * throttled, and finish ends the line only when something was drawn, so the destructor adds no
 * second newline.
 */
#include "tools/common/progress.h"

#include <cstdio>
#include <unistd.h>

namespace korva::tools {

namespace {
constexpr int kBarWidth = 30;
} // namespace

ProgressBar::ProgressBar(std::string label, bool enabled)
    : label_(std::move(label)), enabled_(enabled) {}

void ProgressBar::update(const std::string& stage, size_t done, size_t total) {
    if (!enabled_ || total == 0) return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw and the one where done reaches total are never skipped.
    if (drawn_ && done < total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    // For example, 50 done of 200 gives 7 of the 30 marks and 25%.
    const int filled = int(done * kBarWidth / total);
    std::fprintf(stderr, "\r%s: %-12s [%s%s] %3d%%", label_.c_str(), stage.c_str(),
                 std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kBarWidth - filled), '.').c_str(), int(done * 100 / total));
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace korva::tools
