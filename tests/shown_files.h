#pragma once
// Files made by shown path on Windows, for tests of what the tool does there.

#include <string>
#include <string_view>

namespace test_support {

// Writes a file and its folders through the same native path the tool uses (so that long paths work
// here too), with the Win32 calls themselves rather than the code under test. A failure fails the test.
void write_shown(const std::string& shown, std::string_view bytes);

}  // namespace test_support
