#pragma once
// Folders and file facts by shown path. On Windows these go straight to the Win32 calls, which take
// the long "\\?\" paths that the C runtime's stat and directory functions refuse.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace utils::platform {

enum class EntryKind { folder, link_to_folder, regular_file, other };

struct FolderEntry {
    std::string name;  // UTF-8
    EntryKind kind;    // a link to a regular file counts as a regular file
    std::optional<std::uint64_t> size_bytes;  // of a regular file, as listed; empty when unknown
};

// The entries of one folder in the order the file system gives them, without "." and "..".
// Throws FileError when the folder cannot be listed.
std::vector<FolderEntry> list_folder(const std::string& shown_path);

struct FileFacts {
    EntryKind kind;  // after following links: folder, regular_file or other
    std::uint64_t size_bytes;
};

// Facts of what the shown path names, following links. Throws FileError when it is missing or cannot
// be read.
FileFacts file_facts(const std::string& shown_path);

// Whether the shown path names a folder, or a regular file, following links; false when it is missing.
bool is_folder(const std::string& shown_path) noexcept;
bool is_regular_file(const std::string& shown_path) noexcept;

}  // namespace utils::platform
