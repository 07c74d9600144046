#pragma once
// Where the entries of an archive lie in its file, checked against one another: a streaming reader walks
// the local headers from the first byte on, one entry after another, while a central-directory reader
// jumps to each entry's offset. The two see the same entries only when the entries tile the file from
// offset 0 to the central directory, each local header beginning where the bytes of the one before end.
// GO writes exactly that. Overlapping entries (a zip bomb that inflates the same bytes again and again,
// a stored entry holding another) and bytes that belong to no entry (where a streaming reader finds an
// entry the central directory does not list) are what they disagree on.

#include <cstdint>
#include <string>
#include <vector>

namespace utils {

// The bytes of one entry: its local header, its data and its data descriptor, [start, end).
struct EntryExtent {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// For each extent, in the order given: empty when it tiles with the others, otherwise why not. Both
// entries of an overlap are named ("its bytes overlap another entry's"); bytes that belong to no entry
// are blamed on the entry after them, or on the last entry when they lie before the central directory
// ("the 3 bytes before its local header belong to no entry"). directory_offset is where the central
// directory begins.
std::vector<std::string> tiling_faults(const std::vector<EntryExtent>& extents, std::uint64_t directory_offset);

}  // namespace utils
