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
// going to files, so the program writes UTF-8 as it does into a pipe.
CliRun run_cli(const std::vector<std::string>& arguments);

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

    TempFolder temp;
};

// What the window writes for the folder at parent/folder_name (UTF-8) after clean and GO with the name,
// written for a copy of it at parent/window/folder_name, through the same core function.
void window_go_on_a_copy(const std::filesystem::path& parent, const std::string& folder_name, const std::string& name);

}  // namespace test_support
