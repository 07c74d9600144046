#include "utils/platform/console.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <system_error>

#include "utils/base/errors.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "utils/platform/wide_text.h"
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace utils::platform {

namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> utf8_when_redirected{false};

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

void write_utf8_when_redirected()
{
    utf8_when_redirected = true;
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

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// The code page of text that goes to a pipe or a file: the console's, which "type" and "more" read it
// back in.
UINT redirected_code_page()
{
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetOEMCP();
}

std::string with_crlf(std::string_view text)
{
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
        if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// The bytes of wide text in the code page, or no value when a character has no form there. The code
// pages whose conversion takes no flags (Symbol, the ISO-2022 ones, ISCII, UTF-7, GB18030, which has a
// form for every character) are converted as they can be.
std::optional<std::string> code_page_bytes(std::wstring_view wide, UINT code_page)
{
    if (wide.empty()) return std::string();
    const bool takes_flags = code_page != 42 && !(code_page >= 50220 && code_page <= 50229) &&
                             !(code_page >= 57002 && code_page <= 57011) && code_page != 65000 && code_page != 54936;
    BOOL used_default = FALSE;
    const DWORD flags = takes_flags ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL* const used = takes_flags ? &used_default : nullptr;
    const int size = WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, used);
    if (size <= 0 || used_default) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

// UTF-8 text as it goes to a pipe or a file without write_utf8_when_redirected.
std::string in_code_page(std::string_view utf8, UINT code_page)
{
    const std::string crlf = with_crlf(utf8);
    if (code_page == CP_UTF8) return crlf;
    const std::wstring wide = wide_from_utf8(crlf);
    if (std::optional<std::string> bytes = code_page_bytes(wide, code_page)) return *bytes;
    // Character by character, a surrogate pair as one.
    std::string bytes;
    for (std::size_t i = 0; i < wide.size();) {
        const bool pair = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                          wide[i + 1] < 0xE000;
        const std::wstring_view character(wide.data() + i, pair ? 2 : 1);
        if (std::optional<std::string> one = code_page_bytes(character, code_page)) {
            bytes += *one;
        } else {
            const std::uint32_t code_point =
                pair ? 0x10000 + ((character[0] - 0xD800u) << 10) + (character[1] - 0xDC00u) : character[0];
            char escape[16];
            std::snprintf(escape, sizeof escape, code_point > 0xFFFF ? "\\U%08X" : "\\u%04X",
                          static_cast<unsigned>(code_point));
            bytes += escape;
        }
        i += character.size();
    }
    return bytes;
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
    const HANDLE handle = handle_of(stream);
    if (is_console(handle)) {
        std::fflush(c_stream(stream));
        const std::wstring wide = wide_from_utf8(utf8);
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
            stream == ConsoleStream::out)
            throw FileError("cannot write", standard_output_name, last_error_text());
        return;
    }
    // Binary, so that the bytes reach a pipe or a file as they are made here, the C runtime adding no CR.
    static const bool binary_set = [] {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        return true;
    }();
    (void)binary_set;
    if (utf8_when_redirected) write_c_stream(stream, utf8);
    else write_c_stream(stream, in_code_page(utf8, redirected_code_page()));
}

bool is_terminal(ConsoleStream stream)
{
    return is_console(handle_of(stream));
}

bool writes_unicode(ConsoleStream stream)
{
    return utf8_when_redirected || is_console(handle_of(stream));
}

bool has_standard_output()
{
    const HANDLE handle = handle_of(ConsoleStream::out);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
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

bool writes_unicode(ConsoleStream)
{
    return true;
}

bool has_standard_output()
{
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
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
