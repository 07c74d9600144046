#pragma once
// What a check found: each file against the lists that record it, and the verdict.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "utils/base/errors.h"
#include "utils/checking/archive_repair.h"
#include "utils/reading/manifest_reading.h"
#include "utils/record/archive_record.h"

namespace utils {

enum class FileState {
    ok,          // its MD5 is the one recorded
    changed,     // its MD5 differs from a recorded one
    missing,     // recorded, but not in the archive or the folder
    extra,       // in the archive, recorded nowhere
    added,       // in the folder, not in its manifest ("NEW")
    // in the archive but absent from a list that should hold it: the folder's manifest file when it is
    // there (cut short since GO), the archive comment unless it was cut; or beyond a cut comment with
    // no manifest file to check it by
    unrecorded,
    damaged,     // an archive entry that does not inflate to its CRC-32 and size
    unreadable,  // a file on disk that cannot be read
    moved,       // recorded under another path, found here with that path's MD5
};

// Every state, in the order above: the order of the console's counts.
inline constexpr std::array all_file_states{FileState::ok,      FileState::changed,    FileState::missing,
                                            FileState::extra,   FileState::added,      FileState::unrecorded,
                                            FileState::damaged, FileState::unreadable, FileState::moved};

// "OK", "CHANGED", "MISSING", "EXTRA", "NEW", "UNRECORDED", "DAMAGED", "UNREADABLE", "MOVED".
const char* state_name(FileState state);
// How a state is marked where a check is shown (each shown as a colour): a file whose bytes or place
// differ from the record (red), one the check could not judge (orange), one the record does not know
// yet (blue).
enum class StateTone { none, differs, unjudged, unknown };
StateTone state_tone(FileState state);

// A file's check as it is shown: made from the compact form a report keeps, when asked for.
struct FileCheck {
    std::string path;          // below the folder, "/" between components
    FileState state = FileState::ok;
    std::string md5;           // as found; empty when missing or unreadable
    std::string recorded_md5;  // in the archive comment; empty when not listed there
    std::string manifest_md5;  // in the folder's manifest file; empty when not listed there
    std::string error;         // why a damaged or unreadable file could not be read
    std::optional<std::uint64_t> size_bytes;  // as found; no value when missing
    std::string moved_from;    // a moved file's recorded path
    // MD5s of earlier lines that list the file with another MD5 than its last line's (GO pressed again
    // without clean after the file changed), in the archive comment and in the manifest file.
    std::vector<std::string> earlier_recorded_md5s;
    std::vector<std::string> earlier_manifest_md5s;
};

// A file as found in the archive or on disk.
struct FoundFile {
    std::string path;
    std::string md5;    // empty when it could not be read
    std::string error;  // why it could not be read
    std::optional<std::uint64_t> size_bytes;  // as found: the entry's size, or the bytes hashed on disk
    // An archive entry whose data has the MD5 kept beside it in the archive: recorded by that MD5 where
    // a cut comment no longer lists it and no manifest file is there.
    bool matches_kept_md5 = false;
};

// The checks of a report's files, sorted by path. Each is kept as a few indices into the files found
// and the lists that record them, which it owns, so that a check of millions of listed files takes
// about the memory of its manifest; a FileCheck is made only for the file asked for.
class CheckedFiles {
public:
    CheckedFiles() = default;
    CheckedFiles(CheckedFiles&&) noexcept = default;
    CheckedFiles& operator=(CheckedFiles&&) noexcept = default;

    std::size_t size() const noexcept { return checks_.size(); }
    bool empty() const noexcept { return checks_.empty(); }
    FileCheck operator[](std::size_t index) const;
    FileState state(std::size_t index) const { return checks_[index].state; }
    std::string_view path(std::size_t index) const;

    // Iterates the FileChecks, each made as it is reached.
    class Iterator {
    public:
        using value_type = FileCheck;
        using difference_type = std::ptrdiff_t;
        Iterator(const CheckedFiles* files, std::size_t index) : files_(files), index_(index) {}
        FileCheck operator*() const { return (*files_)[index_]; }
        Iterator& operator++() { ++index_; return *this; }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }
    private:
        const CheckedFiles* files_;
        std::size_t index_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, checks_.size()}; }

private:
    friend CheckedFiles compare_files(std::vector<FoundFile> found, std::optional<ListedFiles> record,
                                      bool record_cut, std::optional<ListedFiles> manifest,
                                      FileState unlisted_state);
    static constexpr std::uint32_t none = 0xFFFFFFFF;
    struct Stored {
        std::uint32_t found = none;        // in found_
        std::uint32_t in_record = none;    // in record_; a moved file's former path's
        std::uint32_t in_manifest = none;  // in manifest_; likewise
        FileState state = FileState::ok;
    };
    std::string_view listed_path(const Stored& check) const;
    void pair_moved_files();

    std::vector<FoundFile> found_;
    std::optional<ListedFiles> record_;
    std::optional<ListedFiles> manifest_;
    std::deque<Stored> checks_;
};

// Each found file against the record (the archive comment's lines) and the manifest file, either of
// which may be absent; then every listed file not found, as missing. A found file listed in neither is
// unlisted_state (extra, or new in a folder), unless the record was cut and no manifest can tell:
// then it is OK when it matches its kept MD5 and otherwise unrecorded, as is a file with both lists
// there that only one of them holds (the manifest lists every file, and so does the record unless it
// was cut). In a folder (unlisted_state new), a found file listed in neither whose MD5 is that of one
// missing path and of no other found file, and is not that of an empty file, is moved from there, and
// that path is no longer missing. The checks come sorted by path.
CheckedFiles compare_files(std::vector<FoundFile> found, std::optional<ListedFiles> record, bool record_cut,
                           std::optional<ListedFiles> manifest, FileState unlisted_state);

enum class Subject { archive, folder };

// The archive's own MD5 against its manifest file (FOLDER.zip.md5).
enum class ArchiveMd5State { absent, ok, changed };

// How the core's English messages name the record's home, the archive comment.
inline constexpr std::string_view archive_comment_source = "the archive comment";

// Which list holds a path's lines: the archive comment, or the manifest file (CheckReport::manifest_path).
enum class ListSource { archive_comment, manifest_file };

// A path that a list gives several times with different MD5s (GO pressed again without clean after
// the file changed): it is checked against its last line.
struct DisagreeingLines {
    std::string path;  // below the folder, "/" between components
    ListSource source = ListSource::archive_comment;
    std::uint32_t line_count = 0;
    Md5Digest last_md5;
    std::vector<Md5Digest> earlier_md5s;  // those that differ from the last, in the order first seen
};

struct CheckReport {
    Subject subject = Subject::archive;
    std::string path;                     // the archive or the folder checked (shown form)
    std::optional<RecordReadBack> record;  // an archive's comment
    std::string manifest_path;            // the folder's manifest file, checked when present
    bool manifest_present = false;
    std::size_t recorded_files = 0;       // distinct files the record (or the manifest, for a folder) lists
    std::size_t manifest_files = 0;
    std::size_t found_files = 0;          // entries in the archive, or files in the folder
    std::size_t other_folder_lines = 0;   // lines of other folders sharing the record or manifest
    std::string archive_manifest_path;    // FOLDER.zip.md5
    ArchiveMd5State archive_md5_state = ArchiveMd5State::absent;
    std::string archive_md5;              // of the archive file, when its manifest was there
    std::string archive_manifest_md5;
    // The file FOLDER.zip.md5 names when it is not this archive ("*other.zip"): its MD5 is then not
    // this archive's, whatever it says.
    std::string archive_manifest_names_other;
    CheckedFiles files;
    // An archive's recovery data (PAR2 files beside it) and its slices checked against it; no value
    // when there is none or it could not be read, which recovery_problem then says.
    std::optional<RecoveryFacts> recovery;
    std::string recovery_problem;
    // Paths listed several times with different MD5s; each is checked against its last line.
    std::vector<DisagreeingLines> disagreeing_lines;
    // Why the archive could not be opened or read. Its check stopped there: the report then holds only
    // the path and the recovery data, and never matches.
    std::optional<FileError> unreadable;
    // When the check began, in local time ("2024-03-05 07:08:09"); set by check_path.
    std::string checked_at;

    // True when the archive could be read, every file is OK and the archive's own MD5, if recorded,
    // matches (verdict_facts.h).
    bool all_match() const;
};

// Adds the paths of listed that it gives with different MD5s, in the list's order, to found.
void note_disagreeing_lines(const ListedFiles& listed, ListSource source, std::vector<DisagreeingLines>& found);

}  // namespace utils
