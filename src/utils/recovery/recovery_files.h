#pragma once
// Recovery data for an archive: PAR2 2.0 files beside it, made from its bytes, with which a reader of
// PAR2 (par2cmdline, MultiPar, or a later version of this tool) finds damaged slices of the archive and
// rebuilds them, as long as no more slices are damaged than recovery slices are left.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "utils/base/md5_digest.h"
#include "utils/base/work_control.h"

namespace utils {

// Recovery slices held in memory at once, in bytes. When more are wanted, the archive's slices are
// read band by band (recovery_bands.h), so that each recovery slice is held a band at a time.
inline constexpr std::uint64_t recovery_bytes_held = std::uint64_t{256} << 20;

// Redundancies a user may choose, in percent of the archive's slices.
inline constexpr unsigned least_recovery_percent = 1;
inline constexpr unsigned most_recovery_percent = 30;
inline constexpr unsigned default_recovery_percent = 5;

struct RecoveryPlan {
    std::uint64_t slice_bytes = 0;
    std::uint32_t input_slices = 0;
    std::uint32_t recovery_slices = 0;
};

// Slices of 4 KiB (a disk's sector size, the unit bit rot and bad sectors take) until an archive
// holds 500 of them; larger archives keep 500 slices and make them larger, in whole 4 KiB, so that
// the work stays about 500 × percent / 100 slice operations per byte; past 500 GiB, slices stay at
// 1 GiB, the most a reader here takes. At least one recovery slice.
RecoveryPlan plan_recovery(std::uint64_t file_bytes, unsigned percent);

// The names of an archive's recovery files: the index "<archive>.par2" (the set's description, no
// recovery slices) and the volume "<archive>.vol00+NN.par2" (the description again and NN recovery
// slices), as par2cmdline names them.
std::string recovery_index_path(const std::string& archive_shown);
std::string recovery_volume_path(const std::string& archive_shown, std::uint32_t recovery_slices);

struct RecoveryFiles {
    std::vector<std::string> paths;  // the index, then the volume
    RecoveryPlan plan;
    Md5Digest archive_md5{};         // of the bytes they were made from
};

namespace platform {
class InputFile;
class ReplacementFile;
}

class RecoveryStream;

// The MD5 of the file's first 16 KiB (or of all of it when shorter), of which a recovery set's file ID
// is made. Throws FileError naming archive_shown when the file is shorter than when it was opened.
Md5Digest first_16k_md5_of(const platform::InputFile& file, const std::string& archive_shown);

// The stream that makes, as GO writes it, the recovery data of an archive expected to be about
// expected_bytes long: its slices are sized for that length. It holds at most recovery_bytes_held of
// recovery slices; the others are made by PreparedRecovery from the finished archive.
std::unique_ptr<RecoveryStream> recovery_stream_for(std::uint64_t expected_bytes, unsigned percent);

// The recovery files of the archive at archive_shown at percent (1 to 30), complete beside their names
// and not yet in place; the recovery temporaries that killed runs left are removed first. Throws
// FileError when the file cannot be read or changed meanwhile, when a folder or another file that is not
// a regular file holds the index's or the volume's name (before either is written), or a file cannot
// be written; Cancelled when control asks.
class PreparedRecovery {
public:
    // Made from the bytes of read_from_shown (the archive itself, or GO's finished temporary file of
    // it), read once in order when its recovery slices fit in held_bytes; otherwise read twice at
    // once, band by band for the recovery slices and in order for its MD5. Reports progress in the
    // bytes read.
    PreparedRecovery(const std::string& read_from_shown, const std::string& archive_shown, unsigned percent,
                     const WorkControl& control = {}, std::uint64_t held_bytes = recovery_bytes_held);
    // Made from stream, which took every byte of read_from_shown as it was written, and file_md5, the
    // MD5 of those bytes; the file is read, band by band, only for recovery slices the stream was not
    // asked for.
    PreparedRecovery(RecoveryStream& stream, const Md5Digest& file_md5, const std::string& read_from_shown,
                     const std::string& archive_shown, unsigned percent, const WorkControl& control = {});
    ~PreparedRecovery();
    PreparedRecovery(const PreparedRecovery&) = delete;
    PreparedRecovery& operator=(const PreparedRecovery&) = delete;

    // Moves the index, then the volume, over their names. Throws FileError.
    void commit();
    const RecoveryFiles& files() const noexcept { return files_; }

private:
    void write_files(RecoveryStream& stream, const Md5Digest& file_md5, const platform::InputFile& file,
                     const std::string& archive_shown, unsigned percent, const WorkControl& control,
                     std::uint64_t held_bytes);
    void write_files_in_bands(const platform::InputFile& file, const RecoveryPlan& plan, const std::string& archive_shown,
                              const WorkControl& control, std::uint64_t held_bytes);
    // The index and the volume, under their temporary names, for files_.plan.
    void create_files(const std::string& archive_shown);

    RecoveryFiles files_;
    std::unique_ptr<platform::ReplacementFile> index_;
    std::unique_ptr<platform::ReplacementFile> volume_;
};

// Whether name (one component) is that of a recovery file of the archive named archive_name: its index
// "<archive>.par2" or a volume "<archive>.vol<digits>+<digits>.par2", as par2cmdline and
// recovery_volume_path name them.
bool is_recovery_file_name(std::string_view name, std::string_view archive_name) noexcept;

// Removes the recovery data of the archive that GO is about to replace, which would call the new one
// damaged: the files beside it that bear its recovery files' names (is_recovery_file_name) and whose
// packets describe a set for the archive's file name. Any other file stays, whatever its name: a user's notes,
// the recovery data of another archive. Throws FileError when a file cannot be read (before any is
// removed), and naming a file that stays.
void remove_recovery_files(const std::string& archive_shown);

// Removes the temporary files of the archive's recovery file names (the index, every volume) that runs
// killed while writing them left: those no open file holds locked (platform/replacement_file.h). Called
// before a run makes temporary files of its own of those names, which once complete are no longer
// locked. Reports nothing.
void remove_abandoned_recovery_temporaries(const std::string& archive_shown) noexcept;

}  // namespace utils
