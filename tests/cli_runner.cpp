/*
 * Starts the console program as a child process and hands back its exit code with everything it
 * wrote. Both public runners go through run_outputs, which sends the two output streams to files
 * in a temporary folder and reads them back once the child has ended. Launching differs by
 * platform: Windows builds a quoted command line for CreateProcessW, POSIX a quoted shell command.
 * The path helpers convert separators so one expected text serves both systems, and
 * window_go_on_a_copy calls the core archiving function in the test process itself, without a
 * child.
 */
#include "cli_runner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "temp_folder.h"
#include "utils/archiving/archive_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace test_support {

namespace {

#ifdef _WIN32

std::wstring wide(const std::string& utf8)
{
    // MultiByteToWideChar treats a length of zero as an error, so empty text returns early. The
    // explicit length also means no terminating null is counted in size.
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring quoted_argument(const std::wstring& argument)
{
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote, so the pending run is held back until the
        // next character is known. One backslash followed by a quote becomes 1 * 2 + 1 = 3
        // backslashes and the quote; before a letter, the one stays one.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

int run(const std::vector<std::string>& arguments, const std::filesystem::path& out, const std::filesystem::path& err)
{
    std::wstring command_line = quoted_argument(wide(cli_program()));
    for (const std::string& argument : arguments) command_line += L" " + quoted_argument(wide(argument));
    // The TRUE makes both file handles inheritable; without it, and the TRUE passed to
    // CreateProcessW, the child could not write to them.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_file = CreateFileW(out.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err_file = CreateFileW(err.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_file;
    startup.hStdError = err_file;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    // The files were opened with share mode 0, so they can be read back only after these handles
    // and the child's inherited ones are closed.
    CloseHandle(out_file);
    CloseHandle(err_file);
    if (!started) throw std::runtime_error("cannot start " + cli_program() + ": error " + std::to_string(GetLastError()));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exit_code);
}

#else

std::string shell_quoted(const std::string& text)
{
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int run(const std::vector<std::string>& arguments, const std::filesystem::path& out, const std::filesystem::path& err)
{
    std::string command = shell_quoted(cli_program());
    for (const std::string& argument : arguments) command += " " + shell_quoted(argument);
    command += " >" + shell_quoted(out.string()) + " 2>" + shell_quoted(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    // The wait status is not the exit code itself and has to be unpacked. A shell that could not
    // be started or was ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every JSON output a test sees, against the repository's schema, by Python's jsonschema.
void expect_valid_json(const std::string& out)
{
    const TempFolder folder;
    const std::filesystem::path output = folder.native() / "out.json";
    const std::filesystem::path found = folder.native() / "found.txt";
    {
        // The inner block closes the file, flushing it, before the validator opens it. A failed
        // ASSERT_NE leaves only this helper; the calling test goes on.
        std::FILE* file = std::fopen(output.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(out.data(), 1, out.size(), file);
        std::fclose(file);
    }
    const std::string command = shell_quoted(TARNWICK_PYTHON) + " " + shell_quoted(JSON_SCHEMA_CHECK_SCRIPT) + " " +
                                shell_quoted(TARNWICK_JSON_SCHEMA) + " " + shell_quoted(output.string()) + " >" +
                                shell_quoted(found.string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the JSON output does not validate:\n"
                                               << read_bytes(found) << out.substr(0, 2000);
}

#endif

// The result holds the outputs as strings, so it does not depend on the folder, which is local to
// each call.
CliRun run_outputs(const std::vector<std::string>& arguments)
{
    const TempFolder outputs;
    const std::filesystem::path out = outputs.native() / "out.txt";
    const std::filesystem::path err = outputs.native() / "err.txt";
    CliRun result;
    result.exit_code = run(arguments, out, err);
    result.out = read_bytes(out);
    result.err = read_bytes(err);
    return result;
}

}  // namespace

std::string shell_form(std::string shown)
{
#ifndef _WIN32
    std::replace(shown.begin(), shown.end(), '\\', '/');
#endif
    return shown;
}

std::string shell_relative(std::string slashed)
{
#ifdef _WIN32
    std::replace(slashed.begin(), slashed.end(), '/', '\\');
#endif
    return slashed;
}

std::string slashed(std::string shell_relative)
{
#ifdef _WIN32
    std::replace(shell_relative.begin(), shell_relative.end(), '\\', '/');
#endif
    return shell_relative;
}

// Under Wine, /opt/x becomes Z:\opt\x; a path that does not start with a slash is left as it is.
std::string cli_program()
{
    std::string program = TARNWICK_CLI;
#ifdef _WIN32
    // Built on the Linux side of a Wine run: its drive Z: is the Linux root.
    if (!program.empty() && program.front() == '/') {
        program.insert(0, "Z:");
        for (char& c : program)
            if (c == '/') c = '\\';
    }
#endif
    return program;
}

CliRun run_cli(const std::vector<std::string>& arguments)
{
#ifdef _WIN32
    std::vector<std::string> in_utf8 = {"--utf8"};
    in_utf8.insert(in_utf8.end(), arguments.begin(), arguments.end());
    return run_outputs(in_utf8);
#else
    const CliRun result = run_outputs(arguments);
    const bool json = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end() ||
                      std::find(arguments.begin(), arguments.end(), "-j") != arguments.end();
    // A refused command line prints nothing on standard output, so there is no JSON to validate
    // then.
    if (json && !result.out.empty()) expect_valid_json(result.out);
    return result;
#endif
}

CliRun run_cli_as_given(const std::vector<std::string>& arguments)
{
    return run_outputs(arguments);
}

// The outputs land beside the copied folder, under parent/window, and so do not collide with those
// of the original. A second call for the same folder throws, because the copy does not overwrite
// existing files.
void window_go_on_a_copy(const std::filesystem::path& parent, const std::string& folder_name, const std::string& name)
{
    struct Silent : utils::ArchivingListener {
        utils::WorkControl control_for(utils::ArchivingStep) override { return {}; }
        void record_made(const utils::ArchiveRecord&) override {}
        void log(const std::string&) override {}
    } silent;
    const std::filesystem::path copy = parent / "window" / from_utf8(folder_name);
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy(parent / from_utf8(folder_name), copy, std::filesystem::copy_options::recursive);
    // The core keeps state between calls in this process; without the reset, files from an earlier
    // GO would be listed again in this one.
    utils::reset_shared_state();
    if (utils::archive_folder(name, shown_form(copy), silent) != utils::ArchivingOutcome::written)
        throw std::runtime_error("GO failed on " + shown_form(copy));
}

}  // namespace test_support
