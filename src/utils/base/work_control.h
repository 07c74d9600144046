#pragma once
// How a caller follows long file work and stops it: progress reports and a cancel request, both
// handled on the caller's own thread between files (or pieces of a large file).

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace utils {

struct Progress {
    std::uint64_t files_done = 0;
    std::uint64_t files_total = 0;
    std::uint64_t bytes_done = 0;
    std::uint64_t bytes_total = 0;
    // The shown path of the file last worked on; empty when the work does not name its files.
    std::string current_file;
    // The walk is still finding the files: files_total and bytes_total count those found so far, and
    // nothing is done yet.
    bool finding_files = false;
};

// The work stopped because the caller asked it to.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

// The longest work that waits on its threads goes without a progress report and a look at the cancel
// request.
inline constexpr std::chrono::milliseconds report_interval{100};

struct WorkControl {
    // Called now and then with what is done of the whole; may be empty.
    std::function<void(const Progress&)> report;
    // Asked now and then; when it answers true the work stops by throwing Cancelled. May be empty.
    std::function<bool()> cancel_requested;

    void check_cancel() const
    {
        if (cancel_requested && cancel_requested()) throw Cancelled();
    }
    void update(const Progress& progress) const
    {
        if (report) report(progress);
        check_cancel();
    }
};

}  // namespace utils
