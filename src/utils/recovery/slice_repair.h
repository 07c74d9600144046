#pragma once
// Finding the damaged slices of a file against its recovery set, and rebuilding them from the set's
// recovery slices: the Reed-Solomon equations of the damaged slices solved over GF(2^16).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "utils/base/work_control.h"
#include "utils/recovery/par2_reading.h"

namespace utils {

namespace platform {
class InputFile;
class OutputFile;
}

// The most damaged slices one repair solves for: the equations' matrix of this many (and its inverse)
// holds 64 MiB and takes seconds; a set from elsewhere with more slices damaged is beyond repair here.
inline constexpr std::size_t most_repaired_slices = 4096;

// The slices of the open file whose MD5 (the last one padded with zeros) differs from the
// set's, in order; a slice past the file's end is damaged. Holds about 256 MiB at most, whatever the
// slices' size and the number of cores. Throws FileError when the file cannot be read; Cancelled when
// control asks. Reports progress naming shown_path.
std::vector<std::uint32_t> damaged_slices(const platform::InputFile& file, const Par2Description& description,
                                          const WorkControl& control = {});

// The inverse of the square matrix rows (row-major, size × size) over GF(2^16), by Gauss-Jordan
// elimination with each row's operation done on the whole row at once, as the slices' bytes are (a row
// of 16-bit words is a region of little-endian words). Throws std::runtime_error when it has none;
// Cancelled when control asks, between columns.
std::vector<std::uint16_t> inverted_matrix(std::vector<std::uint16_t> rows, std::size_t size,
                                           const WorkControl& control = {});

// Writes to target (an empty file) the file as the set describes it: its intact slices copied from
// file (all damaged when there is no file), the damaged ones rebuilt from as many of the set's
// recovery slices, cut to the recorded length. damaged must not outnumber set.slices nor
// most_repaired_slices. Works through the slices' bytes in bands, each small enough for the recovery
// slices' bands to stay in the processor's cache and for every slice's band to fit in about 256 MiB,
// on a pool of workers; then writes the file in order. Returns the MD5 of the bytes written, taken as
// they are written. Throws FileError when a file cannot be read or written, std::runtime_error when
// the recovery slices do not solve (a forged set), Cancelled when control asks.
Md5Digest rebuild_file(const platform::InputFile* file, const RecoverySet& set, const std::vector<std::uint32_t>& damaged,
                  platform::OutputFile& target, const WorkControl& control = {});

}  // namespace utils
