#pragma once
// The folder listing that fills the window's file table.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "utils/base/work_control.h"

namespace utils {

// One table row: name, relative path, size text, MD5 text. A value that could not be made is empty.
using FileRow = std::array<std::optional<std::string>, 4>;

// The file table as the listing sees it; the window implements it over its widget.
class FileTable {
public:
    virtual ~FileTable() = default;
    // Puts the row above every row already there.
    virtual void insert_row_at_top(const FileRow& row) = 0;
    // The same, with the size that the row's size text shows, in bytes (no value when it could not be
    // read), for a table that keeps the number; the listing inserts every row through this one. By
    // default the number is dropped.
    virtual void insert_sized_row_at_top(const FileRow& row, std::optional<std::uint64_t> /*size_bytes*/)
    {
        insert_row_at_top(row);
    }
    // Why a row's size could not be made: the message names the file and the cause. Called before
    // that row is inserted.
    virtual void size_unreadable(const std::string& message) = 0;
};

// Lists every file of the folder at path and its subfolders into tree_date, depth-first, each
// folder's entries in file-system order, a subfolder listed where it stands among its siblings; each
// row goes in at the top, so the last file found is the first row. Files whose names contain "~" or
// ".tmp" are left out of the table (only of the table). Appends each listed folder's last component to
// folder_names; relative paths are taken from the first entry there. Links to folders are not followed.
// name, the person's name, plays no part in the listing.
//
// Files are hashed in parallel; rows still go in one at a time, in walk order, on the calling thread,
// which also gets control's progress reports (files and bytes listed) between rows.
//
// Throws FileError when a folder cannot be listed or a file cannot be read, and Cancelled when control
// asks to stop; the rows inserted so far stay in the table.
void get_file_info(const std::string& path, FileTable& tree_date, const std::string& name,
                   const WorkControl& control = {});

}  // namespace utils
