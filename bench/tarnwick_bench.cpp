// Runs on one folder exactly the file work the window runs: the listing of a pick (into a table that
// drops its rows) and GO's file steps, timing each step and reporting the peak memory.
//
// usage: tarnwick_bench [--listing-only] FOLDER [NAME]
// With --listing-only only the listing runs, and nothing is written beside the folder.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "utils/archiving/archive_folder.h"
#include "utils/base/errors.h"
#include "utils/listing/folder_listing.h"

namespace {

class DroppingTable : public utils::FileTable {
public:
    void insert_row_at_top(const utils::FileRow&) override { ++rows; }
    void size_unreadable(const std::string&) override {}
    std::size_t rows = 0;
};

// The processor time of all the process's threads so far, in seconds: unlike the time on the clock, it
// barely moves when other work shares the machine.
double processor_seconds()
{
#ifdef _WIN32
    return 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

// Times GO's steps from the moment each begins to the moment the next begins (or the work ends), on the
// clock and in processor time.
class StepTimes : public utils::ArchivingListener {
public:
    utils::WorkControl control_for(utils::ArchivingStep step) override
    {
        lap();
        current_ = step;
        return {};
    }
    void manifest_files_begun() override
    {
        lap();
        current_ = utils::ArchivingStep::manifest_files;
    }
    void record_made(const utils::ArchiveRecord&) override {}
    void log(const std::string& message) override
    {
        last_message = message;
        if (message.rfind("MD5生成成功！", 0) == 0 && message.ends_with(".zip.md5")) lap();
    }

    std::map<utils::ArchivingStep, double> seconds;
    std::map<utils::ArchivingStep, double> processor;
    std::string last_message;

private:
    void lap()
    {
        const auto now = std::chrono::steady_clock::now();
        const double processor_now = processor_seconds();
        if (current_) {
            seconds[*current_] += std::chrono::duration<double>(now - started_).count();
            processor[*current_] += processor_now - processor_started_;
        }
        current_.reset();
        started_ = now;
        processor_started_ = processor_now;
    }
    std::optional<utils::ArchivingStep> current_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    double processor_started_ = processor_seconds();
};

template <class Step>
double seconds_of(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peak_memory_kib()
{
#ifdef _WIN32
    return -1;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

// The chosen folder as the window gets it from the chooser: absolute, with backslashes.
std::string shown_folder(const char* argument)
{
    std::string shown = std::filesystem::absolute(argument).lexically_normal().generic_string();
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    for (char& c : shown)
        if (c == '/') c = '\\';
    return shown;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool listing_only = argc > 1 && std::string(argv[1]) == "--listing-only";
    if (listing_only) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--listing-only] FOLDER [NAME]\n", argv[0]);
        return 2;
    }
    const std::string path = shown_folder(argv[1]);
    const std::string name = argc > 2 ? argv[2] : "bench";
    try {
        DroppingTable table;
        const double listing = seconds_of([&] { utils::get_file_info(path, table, name); });
        if (listing_only) {
            std::printf("rows %zu\n", table.rows);
            std::printf("listing %.3f\n", listing);
            return 0;
        }
        StepTimes steps;
        if (utils::archive_folder(name, path, steps) != utils::ArchivingOutcome::written) {
            std::fprintf(stderr, "%s\n", steps.last_message.c_str());
            return 1;
        }
        const double archive = steps.seconds[utils::ArchivingStep::archive];
        const double manifests = steps.seconds[utils::ArchivingStep::manifest_files];
        std::printf("rows %zu\n", table.rows);
        std::printf("listing %.3f\n", listing);
        std::printf("archive %.3f\n", archive);
        std::printf("manifests %.3f\n", manifests);
        std::printf("go_file_work %.3f\n", archive + manifests);
        std::printf("archive_processor %.3f\n", steps.processor[utils::ArchivingStep::archive]);
        std::printf("peak_memory_kib %ld\n", peak_memory_kib());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", utils::failure_report(e).c_str());
        return 1;
    }
    return 0;
}
