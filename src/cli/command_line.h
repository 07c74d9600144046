#pragma once
// The command line, read by CLI11: the command and its options, each command's --help, and the
// refusal of a command line that the program cannot take.

#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// A command line that a command cannot take, found by the command itself before any work; its
// message says why. Told as CLI11's refusals are, with the exit status exit_usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the command that the arguments (without the program's name, UTF-8) name, or prints the help or
// version asked for, and returns the exit status. A command line that the program cannot take is
// refused on standard error with a pointer to --help, before any work: exit_usage.
int run_command_line(const std::vector<std::string>& arguments);

}  // namespace cli
