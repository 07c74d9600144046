#pragma once
// Paths as a console names them, for the console program's messages only: on POSIX as a shell does
// ("/srv/archive/proj.zip"), so that a path can be pasted back into a command; on Windows in the shown
// form, which is cmd.exe's. The manifests, the record and the window keep the shown form.

#include <string>
#include <string_view>

namespace utils::platform {

// A shown path ("\srv\archive\proj.zip") as a shell names it.
std::string shell_path(std::string_view shown);

// A path below a folder in the checks' form, "/" between components ("sub/b.txt"), with the shell's
// separator: as it is on POSIX, "sub\b.txt" on Windows.
std::string shell_relative_path(std::string_view slashed);

// A message of the core with each shown path in it as shell_path names it. On POSIX every backslash in
// a message is a separator (a POSIX name with a backslash is refused before it is ever shown) except
// the one that begins "\x5C", "\x0A" or "\x0D": the escapes with which the refusal of such a name
// writes the bytes a Windows path cannot carry (unshowable_name_cause). On Windows the message is
// unchanged.
std::string with_shell_paths(std::string_view message);

}  // namespace utils::platform
