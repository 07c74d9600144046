#pragma once
// Runs the console program tarnwick-cli itself, as a script would, and collects what it prints.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "temp_folder.h"

namespace test_support {

struct CliRun {
    int exit_code = -1;
    std::string out;  // standard output, UTF-8
    std::string err;  // standard error, UTF-8
};

// Runs the program built at TARNWICK_CLI with the arguments (UTF-8), standard output and standard error
// going to files, so the program writes as it does into a pipe: UTF-8, asked for with --utf8 on
// Windows. On POSIX an output of --json (or -j) is validated against docs/tarnwick-cli.schema.json by
// json_schema_check.py, a failed test when it does not validate.
CliRun run_cli(const std::vector<std::string>& arguments);
// The same without --utf8: on Windows the program writes a file in the console's code page.
CliRun run_cli_as_given(const std::vector<std::string>& arguments);

// A shown path, or a path below a folder in the shown form ("proj\\sub\\b.txt"), as the console names it:
// with "/" between components on POSIX, as it is on Windows.
std::string shell_form(std::string shown);

// A path below a checked folder in the checks' form ("sub/b.txt") as the console names it: as it is on
// POSIX, "sub\\b.txt" on Windows; and back.
std::string shell_relative(std::string slashed);
std::string slashed(std::string shell_relative);

// The path of the program, for tests that start it themselves.
std::string cli_program();

// The folder the console tests work on: proj/a.txt, proj/sub/b.txt and a Chinese name in a Chinese
// folder, below a fresh temporary folder.
class CliFolder : public ::testing::Test {
public:
    void SetUp() override
    {
        temp.write("proj/a.txt", "alpha\n");
        temp.write("proj/sub/b.txt", "bravo\n");
        temp.write("proj/资料/文件.txt", "中文内容\n");
    }
    std::filesystem::path at(std::string_view relative) const { return temp.native() / from_utf8(relative); }
    // A path below the temporary folder as a command-line argument (UTF-8).
    std::string arg(std::string_view relative) const
    {
        const std::u8string utf8 = at(relative).u8string();
        return std::string(utf8.begin(), utf8.end());
    }
    // The same path as the console names it in what it writes: the native path on POSIX
    // ("/tmp/x/proj"), the shown form on Windows.
    std::string shell(std::string_view relative) const
    {
#ifdef _WIN32
        return temp.shown(relative);
#else
        return arg(relative);
#endif
    }

    TempFolder temp;
};

// What the window writes for the folder at parent/folder_name (UTF-8) after clean and GO with the name,
// written for a copy of it at parent/window/folder_name, through the same core function.
void window_go_on_a_copy(const std::filesystem::path& parent, const std::string& folder_name, const std::string& name);

}  // namespace test_support
