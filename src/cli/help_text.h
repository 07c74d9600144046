#pragma once
// The words of the console program's --help: what each command does, its exit statuses, and how its
// output is written. Plain text, so that a manual page can be made from it.

#include <string>

namespace cli {

enum class Command { list, archive, verify, protect, repair };
inline constexpr Command all_commands[] = {Command::list, Command::archive, Command::verify, Command::protect,
                                           Command::repair};

const char* command_name(Command command);
// One line: what the command does.
const char* command_summary(Command command);
// The paragraphs after a command's usage and options.
std::string command_details(Command command);

// The exit statuses of one command, as a table: status, meaning.
std::string exit_status_table(Command command);
// The exit statuses of every command in one table, each meaning led by the commands it is said of.
std::string exit_status_table();

// What the program as a whole does, and the paragraphs after its commands: the exit statuses, where
// output goes, how paths and text are written.
const char* program_summary();
std::string program_details();

}  // namespace cli
