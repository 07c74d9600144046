#pragma once
// The console program's link to its terminal: its arguments in UTF-8, output that a console shows
// readably, whether a stream is a terminal, and Ctrl-C turned into a request to stop.

#include <string>
#include <string_view>
#include <vector>

namespace utils::platform {

enum class ConsoleStream { out, err };

// The program's arguments, without its own name, in UTF-8. On Windows they come from the wide command
// line: argv holds them in the ANSI code page, which has no form for many names.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Writes UTF-8 text. A Windows console gets it as UTF-16, which it shows whatever its code page. On
// Windows a pipe or a file gets it as Windows' console programs write there: in the console's code page
// (GBK on a Chinese system; the OEM code page, the console's default, when the program has no console)
// with CR LF line breaks, so that "type" and "more" read it back, each character that the code page has
// no form for written as "\u00E4" ("\U0001F600" past U+FFFF); or, after write_utf8_when_redirected,
// the UTF-8 bytes themselves, line breaks untouched, as every stream gets them on POSIX. Throws
// FileError ("cannot write standard output: <cause>") when the system refuses bytes for standard output
// (a full disk, a closed pipe); a failure on standard error is not reported: nothing is left to report
// it on.
void write_text(ConsoleStream stream, std::string_view utf8);
// Passes what standard output still buffers to the system. Throws FileError as write_text.
void flush_output();

// From this call on, a pipe or a file gets UTF-8 on Windows too (the console program's --utf8).
void write_utf8_when_redirected();
// Whether every character written to the stream reaches it as it is: always on POSIX; on Windows when
// the stream is a console or after write_utf8_when_redirected. Otherwise the code page may lack some,
// and JSON keeps its text to ASCII with "\u" escapes, which every code page carries.
bool writes_unicode(ConsoleStream stream);

// Whether the stream is a terminal (a console on Windows), not a pipe or a file.
bool is_terminal(ConsoleStream stream);

// Whether standard output leads anywhere: on POSIX unless it was closed; on Windows a program of the
// window subsystem has it only when redirected or started from a console, not from Explorer or the
// Start menu.
bool has_standard_output();

// From this call on, Ctrl-C (SIGINT, and SIGTERM and SIGHUP; on Windows also Ctrl-Break and closing the
// console) no longer ends the program at once: it sets the flag that interrupt_requested() reads, so the
// work can stop cleanly.
void catch_interrupt();
bool interrupt_requested() noexcept;

}  // namespace utils::platform
