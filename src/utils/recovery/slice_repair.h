#pragma once
// Finding the damaged slices of a file against its recovery set, and rebuilding them from the set's
// recovery slices: the Reed-Solomon equations of the damaged slices solved over GF(2^16).

#include <cstdint>
#include <string>
#include <vector>

#include "utils/base/work_control.h"
#include "utils/recovery/par2_reading.h"

namespace utils {

namespace platform {
class OutputFile;
}

// The slices of the file at shown_path whose MD5 (the last one padded with zeros) differs from the
// set's, in order; a slice past the file's end is damaged. Throws FileError when the file cannot be
// read; Cancelled when control asks.
std::vector<std::uint32_t> damaged_slices(const std::string& shown_path, const Par2Description& description,
                                          const WorkControl& control = {});

// Writes to target (an empty file) the file at shown_path as the set describes it: its intact slices
// copied, the damaged ones rebuilt from as many of the set's recovery slices, cut to the recorded
// length. damaged must not outnumber set.slices. Works through the slices' bytes in bands, each small
// enough for the recovery slices' bands to stay in the processor's cache and for every slice's band to
// fit in about 256 MiB. Throws FileError when a file cannot be read or written, std::runtime_error when
// the recovery slices do not solve (a forged set).
void rebuild_file(const std::string& shown_path, const RecoverySet& set, const std::vector<std::uint32_t>& damaged,
                  platform::OutputFile& target, const WorkControl& control = {});

}  // namespace utils
