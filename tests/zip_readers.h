#pragma once
// Independent readers of ZIP archives for the tests: Python's zipfile (through zip_check.py), Info-ZIP's
// unzip and 7-Zip.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ZipEntryFacts {
    std::string name;        // UTF-8 as the reader understood it
    unsigned flag_bits = 0;
    std::string date_time;   // "2024-03-05_07:08:08"
    std::uint32_t crc = 0;
    std::uint64_t file_size = 0;
    std::uint64_t compress_size = 0;
    unsigned compress_type = 0;
    unsigned create_system = 0;
    unsigned extract_version = 0;
    std::uint32_t external_attr = 0;
    std::uint64_t header_offset = 0;
    std::string data;        // inflated; only for entries of at most 4096 bytes
    std::string kept_md5;    // the MD5 in its central directory's FWKCS MD5 field, hex; empty without
};

struct ZipFacts {
    std::string comment;      // the comment's bytes
    std::string comment_gbk;  // decoded as GBK, in UTF-8; a stray byte reads "\xNN"
    std::string bad_entry;    // the first entry whose data fails its CRC, or empty
    std::vector<ZipEntryFacts> entries;
};

// Throws std::runtime_error when zipfile cannot read the archive.
ZipFacts read_with_zipfile(const std::filesystem::path& archive);

struct CommandResult {
    int exit_code = -1;
    std::string output;  // standard output and standard error
};

// Runs a shell command line and collects what it prints.
CommandResult run_command(const std::string& command);
// The path quoted for the shell.
std::string quoted(const std::filesystem::path& path);

// "unzip -tq" and "7z t": exit code 0 means every entry inflated to its CRC.
CommandResult test_with_unzip(const std::filesystem::path& archive);
CommandResult test_with_7z(const std::filesystem::path& archive);

// Java's ZipFile (through the central directory) and ZipInputStream (through the local headers, checking
// each entry's CRC-32 and sizes) read every entry to its end; exit code 0 when both could. No value when
// the build found no Java compiler, which running the reader from its source needs.
std::optional<CommandResult> test_with_java(const std::filesystem::path& archive);

// Expects both unzip and 7z to find every entry of archive whole (a gtest expectation).
void expect_readers_pass(const std::filesystem::path& archive);

}  // namespace test_support
