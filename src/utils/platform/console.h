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

// Writes UTF-8 text. A Windows console gets it as UTF-16, which it shows whatever its code page; a pipe
// or a file (and every stream on POSIX) gets the UTF-8 bytes themselves, line breaks untouched. Throws
// FileError ("cannot write standard output: <cause>") when the system refuses bytes for standard output
// (a full disk, a closed pipe); a failure on standard error is not reported: nothing is left to report
// it on.
void write_text(ConsoleStream stream, std::string_view utf8);
// Passes what standard output still buffers to the system. Throws FileError as write_text.
void flush_output();

// Whether the stream is a terminal (a console on Windows), not a pipe or a file.
bool is_terminal(ConsoleStream stream);

// From this call on, Ctrl-C (SIGINT, and SIGTERM and SIGHUP; on Windows also Ctrl-Break and closing the
// console) no longer ends the program at once: it sets the flag that interrupt_requested() reads, so the
// work can stop cleanly.
void catch_interrupt();
bool interrupt_requested() noexcept;

}  // namespace utils::platform
