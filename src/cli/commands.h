#pragma once
// The console program's commands. Each takes the words after its name and returns the exit status.

#include <string>
#include <vector>

namespace cli {

// Exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_differs = 1;      // verify: something differs; archive: a folder failed
inline constexpr int exit_unreadable = 2;   // an input cannot be read or is not the tool's; a bad command line
inline constexpr int exit_interrupted = 130;  // Ctrl-C, as shells report a program ended by SIGINT

// tarnwick-cli list FOLDER [--json]
int run_list(const std::vector<std::string>& words);
// tarnwick-cli verify PATH... [--json] [--all] [--report FILE]
int run_verify(const std::vector<std::string>& words);
// tarnwick-cli archive --name NAME [--quiet] [--recovery PERCENT] FOLDER...
int run_archive(const std::vector<std::string>& words);
// tarnwick-cli protect ARCHIVE [--recovery PERCENT]
int run_protect(const std::vector<std::string>& words);
// tarnwick-cli repair ARCHIVE
int run_repair(const std::vector<std::string>& words);

// Standard output and standard error, readable in a Windows console too. A failed write to standard
// output ends further printing and is told by finish_output.
void print(const std::string& utf8);
void print_error(const std::string& utf8);
// The exit status of a command that ended with status: exit_unreadable, with a line on standard error
// naming the cause, when standard output did not take all that was printed (a full disk); otherwise
// status. A closed pipe ends the program silently before, as it does other tools.
int finish_output(int status);

}  // namespace cli
