// Runs on one folder exactly the file work the window runs: the listing of a pick (into a table that
// drops its rows) and GO's file steps, timing each step and reporting the peak memory.
//
// usage: tarnwick_bench FOLDER [NAME]

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "utils/archive.h"
#include "utils/errors.h"
#include "utils/file_facts.h"
#include "utils/folder_listing.h"
#include "utils/manifest.h"
#include "utils/shared_state.h"

namespace {

class DroppingTable : public utils::FileTable {
public:
    void insert_row_at_top(const utils::FileRow&) override { ++rows; }
    std::size_t rows = 0;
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [NAME]\n", argv[0]);
        return 2;
    }
    const std::string path = shown_folder(argv[1]);
    const std::string name = argc > 2 ? argv[2] : "bench";
    try {
        DroppingTable table;
        const double listing = seconds_of([&] { utils::get_file_info(path, table, name); });
        const double record = seconds_of([&] {
            utils::ArchiveRecord record;
            record.set("归档人", name);
            record.set("归档时间", utils::get_current_date());
            record.set("归档文件", utils::create_md5_info(path));
            utils::info = std::move(record);
        });
        const double archive = seconds_of([&] { utils::compressFolder(path); });
        const double folder_manifest = seconds_of([&] { utils::create_md5_file(path); });
        const double archive_manifest = seconds_of([&] { utils::create_md5_file(path + ".zip"); });
        std::printf("rows %zu\n", table.rows);
        std::printf("listing %.3f\n", listing);
        std::printf("record %.3f\n", record);
        std::printf("archive %.3f\n", archive);
        std::printf("folder_manifest %.3f\n", folder_manifest);
        std::printf("archive_manifest %.3f\n", archive_manifest);
        std::printf("go_file_work %.3f\n", record + archive + folder_manifest + archive_manifest);
        std::printf("peak_memory_kib %ld\n", peak_memory_kib());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", utils::failure_report(e).c_str());
        return 1;
    }
    return 0;
}
