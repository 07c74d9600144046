#pragma once
// The program's version, one for the window and the console program: CMake's project(VERSION).

namespace utils {

// "1.0"
const char* program_version() noexcept;

}  // namespace utils
