/*
 * Builds the CSV text in memory: the mark, the title row, then a row for each file in the report's
 * order, every cell passing through csv_field.
 */
#include "utils/checking/report_csv.h"

#include <string_view>

#include "utils/base/utf8_text.h"
#include "utils/checking/report_table.h"

namespace utils {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view line_end = "\r\n";

std::string csv_field(std::string_view text)
{
    std::string field = visible_text(text);
    // Runs before the quoting, so the apostrophe lands inside the quotes: =a,b becomes "'=a,b".
    if (!field.empty() && std::string_view("=+-@").find(field.front()) != std::string_view::npos)
        field.insert(0, 1, '\'');
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string csv_row(const ReportCells& cells)
{
    std::string row;
    // Compares addresses, not texts: a later cell equal to the first still gets its comma.
    for (const std::string& cell : cells) row += (&cell == &cells.front() ? "" : ",") + csv_field(cell);
    return row + std::string(line_end);
}

}  // namespace

std::string check_report_csv(const CheckReport& report)
{
    std::string csv(byte_order_mark);
    csv += csv_row(report_column_titles());
    for (const FileCheck& file : report.files) csv += csv_row(report_cells(file));
    return csv;
}

}  // namespace utils
