#pragma once
// The system shows and records paths in Windows form: UTF-8 text with backslash separators
// ("D:\data\proj", or "\home\ana\proj" on POSIX). The file system is reached only through the native
// paths made here, and a path the user chose enters the system only through shown_from_native. The
// rules of the shown form itself, the same everywhere, are base/shown_paths.h.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace utils::platform {

// Turns the shown form into a path the OS opens. On POSIX every backslash becomes "/"; on Windows the
// result is wide (so Chinese names reach the file system intact) and long absolute paths get the
// "\\?\" prefix, so paths past 260 characters work.
std::filesystem::path native_path(std::string_view shown);

// Turns a native path, as UTF-8 text, into the shown form: every "/" becomes "\". On POSIX a name may
// hold bytes that the shown form cannot carry; such a path is refused with a FileError ("cannot use
// path <path>: it holds the name ..."), the path written with those bytes escaped, so that nothing
// is ever read or written under it. On Windows no name can hold them.
std::string shown_from_native(std::string_view native);

// The cause for refusing a name (one component of a path) that a Windows path cannot carry: a
// backslash would read as more components, a line feed or carriage return would break a manifest line.
// It names the name with those bytes escaped ("\x5C", "\x0A", "\x0D"):
// it holds the name "a\x5Cb", which a Windows path cannot carry. No value for any other name.
std::optional<std::string> unshowable_name_cause(std::string_view name);

}  // namespace utils::platform
