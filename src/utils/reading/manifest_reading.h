#pragma once
// Manifest lines read back, from a manifest file or an archive record, as the files they list.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/base/md5_digest.h"
#include "utils/base/seeded_hash.h"
#include "utils/base/text_arena.h"
#include "utils/base/work_control.h"
#include "utils/record/manifest_line.h"

namespace utils {

// A file that manifest lines list for one folder. A path listed several times (GO pressed again
// without clean) counts with its last line.
struct ListedFile {
    std::string_view path;        // below the folder, "/" between components; kept by its ListedFiles
    Md5Digest md5;                // of its last line
    std::uint32_t line_count = 0;  // lines that list it
};

// The files that manifest lines list for one folder, held compactly (a path's bytes, its MD5's 16 bytes
// and an index slot), so that a manifest of millions of lines is checked in memory of about its size.
// Earlier lines of a path with another MD5 are kept to be reported. Moving it keeps every path where it
// is.
class ListedFiles {
public:
    // Throws ForeignInput naming the first line that is not a manifest line; source names the lines'
    // home in that message ("the archive comment", "proj.md5"). Throws Cancelled when control asks,
    // between lines.
    ListedFiles(const std::vector<std::string>& lines, std::string_view folder_name, std::string_view source,
                const WorkControl& control = {});
    // The lines of the manifest file at shown_path, read one by one and never held all at once. Throws
    // as read_manifest_file does, and as the constructor above, with the file's name as source.
    static ListedFiles from_manifest_file(const std::string& shown_path, std::string_view folder_name,
                                          const WorkControl& control = {});

    ListedFiles(ListedFiles&&) noexcept = default;
    ListedFiles& operator=(ListedFiles&&) noexcept = default;

    // In the order of each path's first line.
    std::size_t size() const noexcept { return files_.size(); }
    const ListedFile& operator[](std::size_t index) const { return files_[index]; }
    // The index of path, or no value.
    std::optional<std::size_t> index_of(std::string_view path) const;
    // The MD5s of the file's earlier lines that differ from its last, in the order first seen.
    std::vector<Md5Digest> other_md5s(std::size_t index) const;
    // Lines of other folders: picked and archived earlier without clean, they share the record.
    std::size_t other_folder_lines() const noexcept { return other_folder_lines_; }

private:
    explicit ListedFiles(std::string_view folder_name) : folder_name_(folder_name), index_(1024, 0) {}
    void add_line(std::string_view line, std::size_t number, std::string_view source);
    void finish();
    std::size_t slot_of(std::string_view path) const;
    void grow_index();

    std::string folder_name_;
    TextArena paths_;
    // A deque, so that growing never holds the old and the new copy at once.
    std::deque<ListedFile> files_;
    // Open addressing over files_: each slot holds an index + 1, or 0 when free; a power of two long.
    // Its slots come from a hash keyed afresh for each list, so that no manifest can pile its paths into
    // a few slots and make every search walk them all.
    std::vector<std::uint32_t> index_;
    SeededHash hash_;
    // Rare: the earlier MD5s of paths listed with more than one.
    std::unordered_map<std::size_t, std::vector<Md5Digest>> earlier_md5s_;
    std::size_t other_folder_lines_ = 0;
};

// The lines of a manifest file: text in the system's default code page, each line ended by CR LF. Read
// line by line, so that a file that is no manifest is refused at its first line longer than a manifest
// line can be, without being held whole. Throws FileError when it cannot be read or is not a regular
// file, ForeignInput when it is not such text, Cancelled when control asks.
std::vector<std::string> read_manifest_file(const std::string& shown_path, const WorkControl& control = {});

// The one line of an archive's manifest file (FOLDER.zip.md5), "<md5> *proj.zip". Reads no further
// than a second line or a first one longer than a line naming a file can be. Throws as
// read_manifest_file does, and ForeignInput when the file holds anything but that one line.
ManifestLine read_archive_manifest_file(const std::string& shown_path);

// Whether the archive's manifest line names the archive at archive_shown ("*proj.zip" for
// D:\data\proj.zip): a line naming another file records another archive's MD5, whatever it says.
bool names_archive(const ManifestLine& line, const std::string& archive_shown);

// The archive's MD5 as its manifest file ("<archive>.md5") records it, when that file is there and
// names this archive; no value otherwise, a manifest that is not one included (a check says what is
// wrong with it). Throws FileError when the manifest is there but cannot be read.
std::optional<Md5Digest> recorded_archive_md5(const std::string& archive_shown);

}  // namespace utils
