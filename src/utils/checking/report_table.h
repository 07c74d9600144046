#pragma once
// The table of a saved check report, the same in the CSV file and on the HTML page: a row for each
// file of the check, OK ones too, in the check's order.

#include <array>
#include <cstddef>
#include <string>

#include "utils/checking/check_report.h"

namespace utils {

inline constexpr std::size_t report_column_count = 7;
using ReportCells = std::array<std::string, report_column_count>;
// The columns that a page sets apart: states, sizes and MD5s never wrap, sizes align right, MD5s in a
// fixed-width font, paths and causes wrap anywhere.
inline constexpr std::size_t state_column = 0;
inline constexpr std::size_t path_column = 1;
inline constexpr std::size_t size_column = 2;
inline constexpr std::size_t recorded_md5_column = 3;
inline constexpr std::size_t found_md5_column = 4;
inline constexpr std::size_t moved_from_column = 5;
inline constexpr std::size_t cause_column = 6;

// "状态", "路径", "大小（字节）", "记录的 MD5", "实际 MD5", "原路径", "原因".
const ReportCells& report_column_titles();

// The file's state as a person reads it (state_label), its path, its size in bytes (empty when
// missing), the MD5 its archive comment records (else its manifest's), the MD5 found, a moved file's
// former path, and why a damaged or unreadable file could not be read or which list leaves an
// unrecorded file out, with a note on lines that list the file with different MD5s. Paths are shown
// with backslashes, as the facts show them; causes in Chinese first. The bytes are the check's own:
// a name that is not UTF-8 is still to be made so by the writer.
ReportCells report_cells(const FileCheck& file);

}  // namespace utils
