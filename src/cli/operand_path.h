#pragma once
// A path given on the command line, as the rest of the system takes it.

#include <string>

namespace cli {

// The shown form of a path given on the command line, as the window's folder chooser gives it:
// absolute, without "." and "..", without a separator at the end (except a root's), backslashes
// between components. Throws FileError, as a pick does, for a path with a name that the shown form
// cannot carry (platform::shown_from_native).
std::string shown_path_of(const std::string& argument);

}  // namespace cli
