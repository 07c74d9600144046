// The console program's conventions in one table, command line -> standard output, standard error and
// exit status: each command's --help, short options, a command line it cannot take refused before any
// work (64), errors in one line on standard error naming the file and the cause, paths as the system's
// shell names them, nothing on standard error but errors where it is not a terminal.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_folder.h"

namespace {

using test_support::CliRun;
using test_support::run_cli;

struct Convention {
    std::vector<std::string> command_line;  // "<name>": the path of name below the temporary folder
    std::string out;                        // regular expressions of the whole stream; "<name>": the path as
    std::string err;                        // the console names it
    int exit_status;
};

const char any[] = "[\\s\\S]*";

const std::vector<Convention> conventions = {
    // Help and version on standard output, exit 0.
    {{"--help"},
     "tarnwick-cli: the file work[\\s\\S]*\nUsage: tarnwick-cli \\[OPTIONS\\] COMMAND\n[\\s\\S]*\nExit status:\n"
     "  0    list: [\\s\\S]*\n  64   any command: the command line is wrong: nothing is read or written\n"
     "[\\s\\S]*--utf8[\\s\\S]*",
     "", 0},
    {{"-h"}, std::string(any) + "Usage: tarnwick-cli \\[OPTIONS\\] COMMAND\n" + any, "", 0},
    {{"list", "--help"}, std::string(any) + "Usage: tarnwick-cli list \\[OPTIONS\\] FOLDER\n" + any + "-j,--json" + any, "", 0},
    {{"archive", "-h"},
     std::string(any) + "Usage: tarnwick-cli archive \\[OPTIONS\\] FOLDER...\n" + any + "-n,--name NAME" + any +
         "\nExit status:\n  0    every FOLDER is archived\n  1    a FOLDER could not be archived" + any,
     "", 0},
    {{"verify", "--help"},
     std::string(any) + "Usage: tarnwick-cli verify \\[OPTIONS\\] PATH...\n" + any + "-o,--report FILE" + any, "", 0},
    {{"protect", "--help"}, std::string(any) + "-r,--recovery PERCENT=5" + any + "\n  130  interrupted" + any, "", 0},
    {{"repair", "-h"},
     std::string(any) + "\n  2    could not check: " + any + "or there is no recovery data, or none that can be trusted\n" +
         any,
     "", 0},
    {{"verify", "<proj>", "--help"}, std::string(any) + "Usage: tarnwick-cli verify " + any, "", 0},
    {{"--version"}, "tarnwick-cli [0-9][0-9.]*\n", "", 0},
    {{"-V"}, "tarnwick-cli [0-9][0-9.]*\n", "", 0},

    // Command lines it cannot take: refused on standard error with a pointer to --help, nothing done.
    {{}, "", "tarnwick-cli: a command is needed[^\n]*\nRun \"tarnwick-cli --help\" for its usage\\.\n", 64},
    {{"unpack", "<proj>"}, "", "tarnwick-cli: unknown command unpack\nRun \"tarnwick-cli --help\" for its usage\\.\n", 64},
    {{"--bogus"}, "", "tarnwick-cli: [^\n]*--bogus[^\n]*\nRun \"tarnwick-cli --help\" for its usage\\.\n", 64},
    {{"verify", "--bogus", "<proj>"}, "",
     "tarnwick-cli verify: [^\n]*--bogus\nRun \"tarnwick-cli verify --help\" for its usage\\.\n", 64},
    {{"verify", "-x", "<proj>"}, "", "tarnwick-cli verify: [^\n]*-x\nRun \"tarnwick-cli verify --help\" for its usage\\.\n",
     64},
    {{"verify"}, "", "tarnwick-cli verify: PATH is required\nRun \"tarnwick-cli verify --help\" for its usage\\.\n", 64},
    {{"list", "<proj>", "<proj>"}, "", "tarnwick-cli list: [^\n]*\nRun \"tarnwick-cli list --help\" for its usage\\.\n", 64},
    {{"archive", "<other>"}, "", "tarnwick-cli archive: --name is required\nRun \"tarnwick-cli archive --help\"[^\n]*\n", 64},
    {{"archive", "-q", "-n", "李四"}, "", "tarnwick-cli archive: FOLDER is required\n[^\n]*\n", 64},
    {{"archive", "-n", "", "<other>"}, "", "tarnwick-cli archive: --name: NAME is empty[^\n]*\n[^\n]*\n", 64},
    {{"archive", "-n", "a\tb", "<other>"}, "",
     "tarnwick-cli archive: --name: NAME holds a line break or another control character\n[^\n]*\n", 64},
    {{"archive", "-n", "李四", "-r", "31", "<other>"}, "", "tarnwick-cli archive: --recovery: [^\n]*31[^\n]*\n[^\n]*\n", 64},
    {{"archive", "-n", "李四", "--recovery", "five", "<other>"}, "", "tarnwick-cli archive: --recovery: [^\n]*\n[^\n]*\n",
     64},
    {{"protect", "-r", "0", "<proj.zip>"}, "", "tarnwick-cli protect: --recovery: [^\n]*\n[^\n]*\n", 64},
    {{"verify", "-o", "<report.txt>", "<proj>"}, "",
     "tarnwick-cli verify: --report: FILE must end in \\.csv, \\.html or \\.htm\n[^\n]*\n", 64},
    {{"verify", "-o", "<report.csv>", "<proj>", "<proj.zip>"}, "",
     "tarnwick-cli verify: --report takes the check of one PATH\n[^\n]*\n", 64},
    {{"repair"}, "", "tarnwick-cli repair: ARCHIVE is required\n[^\n]*\n", 64},

    // What cannot be done: the verdict on standard output, the cause in one line on standard error.
    {{"verify", "<nowhere.zip>"}, "UNREADABLE: <nowhere.zip>\n",
     "tarnwick-cli: cannot read archive <nowhere.zip>: [^\n]+\n", 2},
    {{"verify", "-j", "<nowhere.zip>"},
     "\\{\"schema\":\"tarnwick-cli/verify/1\",\"path\":[^\n]*,\"verdict\":\"UNREADABLE\"\\}\n",
     "tarnwick-cli: cannot read archive <nowhere.zip>: [^\n]+\n", 2},
    {{"list", "<nowhere>"}, "", "tarnwick-cli: cannot list folder <nowhere>: [^\n]+\n", 2},
    {{"archive", "-n", "李四", "<nowhere>"}, "", "tarnwick-cli: cannot archive <nowhere>: not a folder\n", 1},
    {{"protect", "<nowhere.zip>"}, "", "tarnwick-cli: cannot read archive <nowhere.zip>: [^\n]+\n", 2},
    {{"repair", "<nowhere.zip>"}, "",
     "tarnwick-cli: no recovery data beside <nowhere.zip> \\(<nowhere.zip>\\.par2\\)\n", 2},

    // The work, with short options; nothing on standard error, which is no terminal here.
    {{"list", "-j", "<proj>"}, "\\{\"schema\":\"tarnwick-cli/list/1\",\"folder\":[^\n]*\n(  \\{[^\n]*\\},?\n){3}\\]\\}\n", "", 0},
    {{"list", "-q", "--", "<-dash>"}, "x\\.txt\t-dash[/\\\\]x\\.txt\t1Byte\t9dd4e461268c8034f5c8564e155c67a6\n", "", 0},
    {{"--utf8", "list", "<-dash>", "--utf8"}, "x\\.txt\t[^\n]*\n", "", 0},
    {{"verify", "<proj>"}, "folder       <proj>\n[\\s\\S]*\nOK: all 3 files match\n", "", 0},
    {{"verify", "-a", "-q", "<proj.zip>"}, "archive      <proj.zip>\n[\\s\\S]*\nOK         a\\.txt\n[\\s\\S]*OK: all 3 files match\n",
     "", 0},
    {{"verify", "-j", "-a", "<proj.zip>"}, "\\{\"schema\":\"tarnwick-cli/verify/1\",\"subject\":\"archive\"[^\n]*\n", "", 0},
    {{"verify", "-q", "-o", "<report.csv>", "<proj>"}, "folder       <proj>\n[\\s\\S]*OK: all 3 files match\n", "", 0},
    {{"archive", "-q", "-n", "李四", "-r", "10", "<other>"},
     "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (备份文件成功！<other>\\.zip|MD5生成成功！<other>\\.md5|"
     "MD5生成成功！<other>\\.zip\\.md5|修复数据生成成功！<other>\\.zip\\.par2)\n){4}",
     "", 0},
    {{"protect", "-q", "<proj.zip>"},
     "wrote <proj.zip>\\.par2\nwrote <proj.zip>\\.vol00\\+\\d\\d\\.par2\nrecovery data: 5%, [^\n]*\n", "", 0},
    {{"repair", "-q", "<proj.zip>"}, "whole: <proj.zip> matches its recovery data; nothing to repair\n", "", 0},
};

std::string regex_escaped(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

class CliConventions : public test_support::CliFolder {
public:
    // Each "<name>" in text, through to_path.
    template <typename ToPath>
    static std::string with_paths(const std::string& text, ToPath to_path)
    {
        static const std::regex placeholder("<([^<>\n]+)>");
        std::string result;
        std::sregex_iterator match(text.begin(), text.end(), placeholder);
        std::size_t done = 0;
        for (; match != std::sregex_iterator(); ++match) {
            result += text.substr(done, match->position() - done) + to_path((*match)[1].str());
            done = match->position() + match->length();
        }
        return result + text.substr(done);
    }
};

TEST_F(CliConventions, EachCommandLineGivesItsOutputsAndExitStatus)
{
    temp.write("other/c.txt", "charlie\n");
    temp.write("-dash/x.txt", "x");
    ASSERT_EQ(run_cli({"archive", "--name", "张三", arg("proj")}).exit_code, 0);
    for (const Convention& convention : conventions) {
        std::vector<std::string> command_line;
        std::string shown_command_line;
        for (const std::string& word : convention.command_line) {
            command_line.push_back(with_paths(word, [&](const std::string& name) { return arg(name); }));
            shown_command_line += " " + word;
        }
        SCOPED_TRACE("tarnwick-cli" + shown_command_line);
        const std::set<std::string> names_before = test_support::names_in(temp.native());
        const CliRun run = run_cli(command_line);
        const auto path_pattern = [&](const std::string& name) { return regex_escaped(shell(name)); };
        EXPECT_TRUE(std::regex_match(run.out, std::regex(with_paths(convention.out, path_pattern)))) << run.out;
        EXPECT_TRUE(std::regex_match(run.err, std::regex(with_paths(convention.err, path_pattern)))) << run.err;
        EXPECT_EQ(run.exit_code, convention.exit_status) << run.out << run.err;
        // A refused command line reads and writes nothing; no error carries the place in the code.
        if (convention.exit_status == 64) {
            EXPECT_EQ(test_support::names_in(temp.native()), names_before);
        }
        EXPECT_EQ(run.err.find(" in utils::"), std::string::npos) << run.err;
#ifndef _WIN32
        // Paths as a POSIX shell names them: no backslash between their components.
        EXPECT_EQ(run.err.find('\\'), std::string::npos) << run.err;
#endif
    }
}

}  // namespace
