// A progress bar on stderr for long runs, drawn only when stderr is a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace korva::tools {

class ProgressBar {
  public:
    explicit ProgressBar(std::string label, bool enabled);
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Redraws at most every 100 ms, and always at the end.
    void update(const std::string& stage, size_t done, size_t total);
    // Ends the bar's line.
    void finish();

  private:
    std::string label_;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// True when stderr is a terminal.
bool StderrIsTerminal();

} // namespace korva::tools
