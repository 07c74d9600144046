#pragma once
// Folders and file facts by shown path. On Windows these go straight to the Win32 calls, which take
// the long "\\?\" paths that the C runtime's stat and directory functions refuse.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace utils::platform {

enum class EntryKind { folder, link_to_folder, regular_file, other };

// What tells two names of one file from two files: the device and the file's number on it (the inode on
// POSIX; the volume serial number and the file ID on Windows).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FolderEntry {
    std::string name;  // UTF-8
    EntryKind kind;    // a link to a regular file counts as a regular file
    std::optional<std::uint64_t> size_bytes;  // of a regular file, as listed; empty when unknown
    // Of a regular file, where listing it gives it at no cost (POSIX); empty elsewhere.
    std::optional<FileIdentity> identity;
};

// The entries of one folder in the order the file system gives them, without "." and "..".
// Throws FileError when the folder cannot be listed, and on POSIX when it holds a name that the
// Windows form of a path cannot carry (a backslash would read as more components, a line break or
// carriage return would break a manifest line); the error shows that name with those bytes escaped
// ("\x5C", "\x0A", "\x0D"), and nothing of it is ever joined into a path.
std::vector<FolderEntry> list_folder(const std::string& shown_path);

// A folder's entries as listed, before each is looked up: the lookups (a system call for each entry on
// POSIX) are most of a listing's cost, and a walk can share them out among threads. look_up gives for
// each entry what list_folder gives, except that on POSIX the lookups are made in the folder opened
// again by its path, so a folder replaced meanwhile under the same path is looked up in its new form.
class ListedFolder {
public:
    // Throws FileError as list_folder does.
    explicit ListedFolder(const std::string& shown_path);

    const std::string& shown_path() const noexcept { return shown_path_; }
    std::size_t size() const noexcept { return names_.size(); }
    const std::string& name(std::size_t index) const noexcept { return names_[index]; }
    // Whether the entry is a folder (not a link to one), when the listing tells without a lookup;
    // no value when only a lookup can tell (a file system that gives no kinds).
    std::optional<bool> listed_as_folder(std::size_t index) const noexcept;
    // The entries from first on, count of them. Safe to call on several threads at once. Never throws
    // FileError: an entry that cannot be looked up is of kind other.
    std::vector<FolderEntry> look_up(std::size_t first, std::size_t count) const;

private:
    std::string shown_path_;
    std::vector<std::string> names_;
#ifdef _WIN32
    std::vector<FolderEntry> entries_;  // listing a folder there gives every entry's facts
#else
    std::vector<unsigned char> types_;  // d_type of each entry
#endif
};

#ifdef _WIN32
// The kind of a listed entry from its attributes and, for a reparse point, its tag. Only name
// surrogates (symbolic links, junctions) are links; other reparse points (cloud placeholders,
// deduplicated files) are ordinary folders and files. A name surrogate that is not a folder is
// regular_file here; whether its target is there is for the caller to find out.
EntryKind listed_kind(std::uint32_t attributes, std::uint32_t reparse_tag) noexcept;
#endif

// The identity of what the shown path names, following links; no value when it is missing or cannot
// be opened.
std::optional<FileIdentity> identity_of(const std::string& shown_path) noexcept;

struct FileFacts {
    EntryKind kind;  // after following links: folder, regular_file or other
    std::uint64_t size_bytes;
};

// Facts of what the shown path names, following links. Throws FileError when it is missing or cannot
// be read.
FileFacts file_facts(const std::string& shown_path);

// Why an output cannot be moved over the shown path: what stands there itself (not following a link) is
// a folder ("a folder has that name") or neither a regular file nor a link ("something that is not a
// regular file has that name"). No value when the name is free, a regular file or a link, which a
// rename replaces, or when it cannot be looked at (writing the output then says why).
std::optional<std::string> unreplaceable_by_output(const std::string& shown_path) noexcept;

// Throws FileError ("cannot write", the name, the cause) for the first of outputs whose name an output
// cannot take (unreplaceable_by_output): checked before a set of outputs replaces anything, so that
// none of them is put in place when one of them cannot be.
void refuse_unreplaceable(const std::vector<std::string>& outputs);

// Whether the shown path names a folder, or a regular file, following links; false when it is missing.
bool is_folder(const std::string& shown_path) noexcept;
bool is_regular_file(const std::string& shown_path) noexcept;

}  // namespace utils::platform
