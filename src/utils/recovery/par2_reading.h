#pragma once
// The PAR2 files beside an archive read back: the description of its recovery set and where each
// intact recovery slice lies. Nothing in them is trusted: every packet is checked against its own MD5
// and against the set's, lengths and counts against what the file and the archive can hold, and the
// work of finding packets is bounded by the files' size, so that a damaged or forged file gives an
// error or is passed over, never a crash, a hang or unbounded memory.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utils/base/work_control.h"
#include "utils/recovery/par2_packets.h"

namespace utils {

struct RecoverySlice {
    std::uint32_t exponent = 0;
    std::string file;           // the PAR2 file that holds it (shown path)
    std::uint64_t offset = 0;   // of its bytes in that file
};

struct RecoverySet {
    Par2Description description;
    Md5Digest set_id{};
    std::vector<RecoverySlice> slices;     // intact, one per exponent, by exponent
    std::vector<std::string> files;        // the PAR2 files read
};

// The PAR2 files beside the archive: "<archive>.par2" and "<archive>.*.par2", by name.
std::vector<std::string> recovery_files_beside(const std::string& archive_shown);

// Reads the recovery set of the archive at archive_shown from the PAR2 files beside it: the set whose
// one file is named as the archive is. No value when there are no such files. The set must be one:
// when several sets name the archive, the one whose MD5 of the whole file is archive_md5 (the MD5 its
// manifest records) is taken when there is exactly one such, and otherwise they are refused; a set
// whose description packets disagree with each other is refused, and a recovery slice that two
// intact packets give differently is left out. Throws FileError when a file cannot be read,
// ForeignInput ("cannot use the recovery data of <archive>: <cause>") when the files hold no intact
// recovery set for the archive or sets that disagree, Cancelled when control asks.
std::optional<RecoverySet> read_recovery_set(const std::string& archive_shown,
                                             const std::optional<Md5Digest>& archive_md5 = std::nullopt,
                                             const WorkControl& control = {});

// Whether the PAR2 file at par2_shown is recovery data of a set for one file named file_name: its intact
// packets hold that set's description. A file that only bears such a name (a user's notes, the set of
// another archive, a file cut before its description) is not. Throws FileError when it cannot be read.
bool describes_recovery_set_of(const std::string& par2_shown, const std::string& file_name);

}  // namespace utils
