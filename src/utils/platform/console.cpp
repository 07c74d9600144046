#include "utils/platform/console.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "utils/base/errors.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "utils/platform/wide_text.h"
#else
#include <csignal>
#include <unistd.h>
#endif

namespace utils::platform {

namespace {

std::atomic<bool> interrupted{false};

std::FILE* c_stream(ConsoleStream stream)
{
    return stream == ConsoleStream::out ? stdout : stderr;
}

constexpr char standard_output_name[] = "standard output";

// Writes to the C stream, which buffers standard output and passes standard error on at once.
void write_c_stream(ConsoleStream stream, std::string_view bytes)
{
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), c_stream(stream)) == bytes.size();
    if (stream == ConsoleStream::err) {
        std::fflush(stderr);
        return;
    }
    if (!written) throw FileError("cannot write", standard_output_name, std::generic_category().message(errno ? errno : EIO));
}

}  // namespace

bool interrupt_requested() noexcept
{
    return interrupted.load();
}

void flush_output()
{
    errno = 0;
    if (std::fflush(stdout) != 0)
        throw FileError("cannot write", standard_output_name, std::generic_category().message(errno ? errno : EIO));
}

#ifdef _WIN32

namespace {

// A window program has no standard handles unless its output is redirected: started from a console,
// it writes to that console, reached through CONOUT$ once attached to it.
HANDLE handle_of(ConsoleStream stream)
{
    const HANDLE handle = GetStdHandle(stream == ConsoleStream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return handle;
    static const HANDLE parent_console = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }();
    return parent_console;
}

BOOL WINAPI on_console_control(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        interrupted = true;
        return TRUE;
    }
    return FALSE;
}

}  // namespace

std::vector<std::string> utf8_arguments(int /*argc*/, char** /*argv*/)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (!wide) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf8_from_wide(wide[i]));
    LocalFree(wide);
    return arguments;
}

void write_text(ConsoleStream stream, std::string_view utf8)
{
    DWORD mode = 0;
    const HANDLE handle = handle_of(stream);
    if (GetConsoleMode(handle, &mode)) {
        std::fflush(c_stream(stream));
        const std::wstring wide = wide_from_utf8(utf8);
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
            stream == ConsoleStream::out)
            throw FileError("cannot write", standard_output_name, last_error_text());
        return;
    }
    // Binary, so that "\n" reaches a pipe or a file as it is, without a CR put before it.
    static const bool binary_set = [] {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        return true;
    }();
    (void)binary_set;
    write_c_stream(stream, utf8);
}

bool is_terminal(ConsoleStream stream)
{
    DWORD mode = 0;
    return GetConsoleMode(handle_of(stream), &mode) != 0;
}

void catch_interrupt()
{
    SetConsoleCtrlHandler(on_console_control, TRUE);
}

#else

namespace {

void on_interrupt(int)
{
    interrupted = true;
}

}  // namespace

std::vector<std::string> utf8_arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void write_text(ConsoleStream stream, std::string_view utf8)
{
    write_c_stream(stream, utf8);
}

bool is_terminal(ConsoleStream stream)
{
    return ::isatty(stream == ConsoleStream::out ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

void catch_interrupt()
{
    struct sigaction action{};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // A closed terminal or a plain kill stops the work the same way, so no temporary file stays.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

#endif

}  // namespace utils::platform
