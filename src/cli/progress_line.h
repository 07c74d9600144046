#pragma once
// The line on standard error that follows long work in a terminal: the step, files and bytes done of
// the total, the rate and the time left, redrawn in place.

#include <chrono>
#include <cstddef>
#include <string>

#include "utils/base/work_control.h"

namespace cli {

class ProgressLine {
public:
    // shown is false for --quiet and whenever standard error is not a terminal: then nothing is drawn.
    explicit ProgressLine(bool shown) : shown_(shown) {}
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // A new step: the rate and time left are measured from here.
    void start(std::string label);
    // Redraws the line, at most ten times a second.
    void show(const utils::Progress& progress);
    // Removes the line, so that other output starts on a clean line.
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    bool shown_;
    std::string label_;
    Clock::time_point step_start_;
    Clock::time_point last_drawn_;
    std::size_t drawn_length_ = 0;  // of the line on screen, in characters
};

// Whether a command shows its progress line: unless quiet, when standard error is a terminal.
bool progress_shown(bool quiet);

// The line's text: "archiving 12/242 files, 120.5/256.0 MiB, 85.3 MiB/s, 2 s left". The rate and time
// left are missing until a tenth of a second has passed. While the files are still being found:
// "archiving: finding files, 120 found".
std::string progress_text(const std::string& label, const utils::Progress& progress, double seconds);

}  // namespace cli
