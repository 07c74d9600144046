/*
 * Saves a report under a name whose extension picks the format. The whole text is built in memory
 * first, then written to a replacement file and committed, so a name of no known format fails
 * before any file is opened.
 */
#include "utils/checking/report_file.h"

#include <algorithm>

#include "utils/base/errors.h"
#include "utils/checking/report_csv.h"
#include "utils/checking/report_html.h"
#include "utils/platform/replacement_file.h"

namespace utils {

namespace {

constexpr char save_action[] = "cannot save report";

bool ends_with_any_case(std::string_view text, std::string_view lowercase_end)
{
    // Without this test the subtraction below would step before the start of a short name.
    if (text.size() < lowercase_end.size()) return false;
    // Only the name's letters A to Z are lowered, so lowercase_end must already be lowercase:
    // "A.CSV" matches ".csv".
    return std::equal(lowercase_end.begin(), lowercase_end.end(), text.end() - lowercase_end.size(),
                      [](char wanted, char c) { return wanted == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
}

}  // namespace

std::optional<ReportFormat> report_format_of(std::string_view shown_path)
{
    if (ends_with_any_case(shown_path, ".csv")) return ReportFormat::csv;
    if (ends_with_any_case(shown_path, ".html") || ends_with_any_case(shown_path, ".htm")) return ReportFormat::html;
    return std::nullopt;
}

void save_check_report(const CheckReport& report, const std::string& shown_path)
{
    const std::optional<ReportFormat> format = report_format_of(shown_path);
    if (!format) throw FileError(save_action, shown_path, "the name ends in none of .csv, .html, .htm");
    const std::string bytes = *format == ReportFormat::csv ? check_report_csv(report) : check_report_html(report);
    try {
        platform::ReplacementFile file(shown_path);
        file.out().write(bytes);
        // Comes after the write, so a write that throws never reaches the commit.
        file.commit();
    } catch (const FileError& failure) {
        // Named as the user named it, not by the temporary file beside it.
        throw FileError(save_action, shown_path, failure.cause());
    }
}

}  // namespace utils
