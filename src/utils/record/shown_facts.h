#pragma once
// Small facts about a file as the window shows them and the records store them: its MD5, its size as
// text, its path from the chosen folder down.

#include <cstdint>
#include <optional>
#include <string>

#include "utils/base/hash_meter.h"

namespace utils {

// A file's MD5 and the number of bytes it was taken over: the size of the file as it was read, which
// a folder listing's size can miss (on Windows a directory entry's size can be stale for a file open
// for writing or reached through another hard link).
struct FileDigest {
    std::string md5;  // 32 lowercase hex digits
    std::uint64_t size_bytes = 0;
};

// The digest of the file at filepath (a shown path), or no value when filepath is missing or is not a
// regular file. Throws FileError when the file cannot be opened or read. With a meter, adds every
// piece read to its count and throws Cancelled once it is told to stop.
std::optional<FileDigest> get_file_digest(const std::string& filepath, HashMeter* meter = nullptr);

// The MD5 text of get_file_digest.
std::optional<std::string> get_file_md5(const std::string& filepath, HashMeter* meter = nullptr);

// A size as shown in the table: "0Byte" .. "1024Byte", then "1.0KB" .. "1024.0KB", then "1.0MB" ...
// Each boundary belongs to the smaller unit. KB and MB values are the double quotient rounded to two
// places (an exact tie goes to the even digit) and written in the shortest form that reads back as the
// same double, always with a digit after the point.
std::string size_text(std::uint64_t size_bytes);

// size_text of the file at filepath, or no value when its size cannot be read; the message that names
// the file and the cause then goes to failure, when given, for the caller to show.
std::optional<std::string> get_file_size_bytes(const std::string& filepath, std::string* failure = nullptr);

}  // namespace utils
