/*
 * Keeps one status line for a running step by rewriting it in place. start sets the label and the
 * time the step is measured from, show has progress_text turn a snapshot into words and draws them
 * over the last ones, and clear blanks the line. show and clear share drawn_length_, the width
 * that has to be overwritten.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "cli/commands.h"
#include "utils/base/utf8_text.h"
#include "utils/platform/console.h"

namespace cli {

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);
constexpr double mebibyte = 1024.0 * 1024.0;

std::string formatted(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Characters as a terminal counts them, near enough: each UTF-8 sequence is one.
std::size_t shown_length(const std::string& utf8)
{
    std::size_t length = 0;
    for (const char c : utf8)
        if (!utils::is_utf8_continuation(c)) ++length;
    return length;
}

}  // namespace

bool progress_shown(bool quiet)
{
    return !quiet && utils::platform::is_terminal(utils::platform::ConsoleStream::err);
}

std::string progress_text(const std::string& label, const utils::Progress& progress, double seconds)
{
    if (progress.finding_files) return label + ": finding files, " + std::to_string(progress.files_total) + " found";
    std::string text = label + " ";
    // Work on one archive counts no files.
    if (progress.files_total > 0)
        text += std::to_string(progress.files_done) + "/" + std::to_string(progress.files_total) + " files, ";
    text += formatted("%.1f", progress.bytes_done / mebibyte) + "/" + formatted("%.1f", progress.bytes_total / mebibyte) +
            " MiB";
    // The byte test keeps the rate above zero, since the time left is divided by it.
    if (seconds >= 0.1 && progress.bytes_done > 0) {
        const double rate = progress.bytes_done / seconds;
        // With 64 of 256 MiB done in 2 s the rate is 32 MiB/s, and 192 / 32 gives 6 s. min holds
        // the remainder at zero once more is done than the total.
        const double left = (progress.bytes_total - std::min(progress.bytes_done, progress.bytes_total)) / rate;
        text += ", " + formatted("%.1f", rate / mebibyte) + " MiB/s, " + formatted("%.0f", left) + " s left";
    }
    return text;
}

void ProgressLine::start(std::string label)
{
    label_ = std::move(label);
    step_start_ = Clock::now();
    // The clock's epoch, so the new step's first show need not wait out the interval.
    last_drawn_ = {};
}

void ProgressLine::show(const utils::Progress& progress)
{
    if (!shown_) return;
    const Clock::time_point now = Clock::now();
    if (now - last_drawn_ < redraw_interval) return;
    last_drawn_ = now;
    std::string text = progress_text(label_, progress, std::chrono::duration<double>(now - step_start_).count());
    const std::size_t length = shown_length(text);
    // Spaces over what is left of a longer line before.
    if (length < drawn_length_) text.append(drawn_length_ - length, ' ');
    print_error("\r" + text);
    // After 40 characters a text of 35 gets 5 spaces, and the width stays 40.
    drawn_length_ = std::max(drawn_length_, length);
}

void ProgressLine::clear()
{
    if (!shown_ || drawn_length_ == 0) return;
    print_error("\r" + std::string(drawn_length_, ' ') + "\r");
    // Makes a second clear, such as the destructor's, print nothing.
    drawn_length_ = 0;
}

}  // namespace cli
