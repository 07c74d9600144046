#pragma once
// The console program's commands. Each takes its options, as the command line gave them, and returns
// the exit status.

#include <optional>
#include <string>
#include <vector>

namespace cli {

// Exit statuses (exit_status_table in command_line.cpp says them to the user).
inline constexpr int exit_ok = 0;
inline constexpr int exit_differs = 1;      // something differs, or the work could not be done on it
inline constexpr int exit_unreadable = 2;   // could not check: an input cannot be read or is not the tool's
inline constexpr int exit_usage = 64;       // the command line is wrong, as BSD's sysexits.h numbers it
inline constexpr int exit_interrupted = 130;  // Ctrl-C, as shells report a program ended by SIGINT

struct ListOptions {
    std::string folder;
    bool json = false;
    bool quiet = false;
};
struct ArchiveOptions {
    std::string name;
    std::optional<unsigned> recovery_percent;
    bool quiet = false;
    std::vector<std::string> folders;
};
struct VerifyOptions {
    std::vector<std::string> paths;
    bool json = false;
    bool all = false;
    bool quiet = false;
    std::optional<std::string> report;
};
struct ProtectOptions {
    std::string archive;
    unsigned recovery_percent = 0;
    bool quiet = false;
};
struct RepairOptions {
    std::string archive;
    bool quiet = false;
};

int run_list(const ListOptions& options);
int run_archive(const ArchiveOptions& options);
int run_verify(const VerifyOptions& options);
int run_protect(const ProtectOptions& options);
int run_repair(const RepairOptions& options);

// Standard output and standard error, readable in a Windows console too. A failed write to standard
// output ends further printing and is told by finish_output.
void print(const std::string& utf8);
void print_error(const std::string& utf8);
// One line on standard error: "tarnwick-cli: " and the message, its shown paths as a shell names them
// and the bytes a terminal would act on escaped. Every failure of a command is told so.
void report_error(const std::string& message);
// The exit status of a command that ended with status: exit_unreadable, with a line on standard error
// naming the cause, when standard output did not take all that was printed (a full disk); otherwise
// status. A closed pipe ends the program silently before, as it does other tools.
int finish_output(int status);

}  // namespace cli
