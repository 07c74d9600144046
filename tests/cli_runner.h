#pragma once
// Runs the console program tarnwick-cli itself, as a script would, and collects what it prints.

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct CliRun {
    int exit_code = -1;
    std::string out;  // standard output, UTF-8
    std::string err;  // standard error, UTF-8
};

// Runs the program built at TARNWICK_CLI with the arguments (UTF-8), standard output and standard error
// going to files, so the program writes UTF-8 as it does into a pipe.
CliRun run_cli(const std::vector<std::string>& arguments);

// The path of the program, for tests that start it themselves.
std::string cli_program();

// What the window writes for the folder at parent/folder_name (UTF-8) after clean and GO with the name,
// written for a copy of it at parent/window/folder_name, through the same core function.
void window_go_on_a_copy(const std::filesystem::path& parent, const std::string& folder_name, const std::string& name);

}  // namespace test_support
