#pragma once
// The facts above a check's table, in no language: which there are, in what order and with what values
// is decided here once, for the two views that word them (check_facts in Chinese, the console's text
// report in English). A view may leave a fact out or word it its own way, but never counts anew.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "utils/checking/check_report.h"

namespace utils {

namespace fact {

// The archive or the folder checked.
struct Checked {
    Subject subject = Subject::archive;
    std::string path;
};

// A field of the archive's record.
struct RecordField {
    enum class Name { archived_by, date, started, ended };
    Name name = Name::archived_by;
    std::optional<std::string> value;  // no value for a time lost with the end of a cut comment
};

// The files the archive comment still records.
struct Comment {
    std::size_t files = 0;
    bool cut = false;       // at the ZIP limit: the lines after it are lost
    std::size_t bytes = 0;  // the comment's
};

// The folder's manifest file, FOLDER.md5.
struct Manifest {
    std::string name;
    bool present = false;
    std::size_t files = 0;
};

// The archive's own MD5 against FOLDER.zip.md5.
struct ArchiveMd5 {
    std::string manifest_name;  // "FOLDER.zip.md5"
    ArchiveMd5State state = ArchiveMd5State::absent;
    std::string md5;            // of the archive, when FOLDER.zip.md5 is there
    std::string recorded_md5;   // in FOLDER.zip.md5
    std::string names_other;    // the file FOLDER.zip.md5 names when it is not this archive
};

// The archive's recovery data (PAR2 files beside it): none, unreadable, or read and checked.
struct Recovery {
    enum class State { none, unreadable, read };
    State state = State::none;
    std::string problem;   // why it is unreadable
    RecoveryFacts facts;   // when read
};

// Lines of other folders sharing the record or the manifest: not checked.
struct OtherFolderLines {
    std::size_t lines = 0;
};

// Paths listed several times with different MD5s.
struct RepeatedPaths {
    std::size_t paths = 0;
};

// Entries in the archive, or files in the folder.
struct Found {
    Subject subject = Subject::archive;
    std::size_t files = 0;
};

}  // namespace fact

using HeaderFact = std::variant<fact::Checked, fact::RecordField, fact::Comment, fact::Manifest, fact::ArchiveMd5,
                                fact::Recovery, fact::OtherFolderLines, fact::RepeatedPaths, fact::Found>;

// What was checked; with a record, its name, date, times and comment; the manifest; for an archive, its
// own MD5 and its recovery data; the other folders' lines and the repeated paths when there are any;
// the files found. For an archive that could not be read: what was checked and its recovery data.
std::vector<HeaderFact> header_facts(const CheckReport& report);

}  // namespace utils
