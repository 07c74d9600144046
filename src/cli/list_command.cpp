// tarnwick-cli list FOLDER [--json]: the rows a pick of FOLDER shows, top to bottom.

#include <vector>

#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/json_text.h"
#include "cli/operand_path.h"
#include "cli/progress_line.h"
#include "utils/base/errors.h"
#include "utils/base/utf8_text.h"
#include "utils/listing/folder_listing.h"
#include "utils/platform/shell_paths.h"
#include "utils/record/shared_state.h"

namespace cli {

namespace {

// What the window's table shows for a value that could not be made.
constexpr char missing_value_text[] = "None";

struct ListedRow {
    utils::FileRow row;
    std::optional<std::uint64_t> size_bytes;
};

// Rows in the order the listing makes them; the window shows each new one at the top.
class CollectedTable : public utils::FileTable {
public:
    explicit CollectedTable(ProgressLine& progress_line) : progress_line_(progress_line) {}
    void insert_row_at_top(const utils::FileRow& row) override { rows_oldest_first.push_back({row, std::nullopt}); }
    void insert_sized_row_at_top(const utils::FileRow& row, std::optional<std::uint64_t> size_bytes) override
    {
        rows_oldest_first.push_back({row, size_bytes});
    }
    // On standard error, so that standard output holds only the rows (valid JSON with --json).
    void size_unreadable(const std::string& message) override
    {
        progress_line_.clear();
        report_error(message);
    }
    std::vector<ListedRow> rows_oldest_first;

private:
    ProgressLine& progress_line_;
};

enum Column { name_column, path_column, size_column, md5_column };

// The row's relative path ("proj\sub\b.txt") as the shell names it.
std::optional<std::string> shell_row_path(const utils::FileRow& row)
{
    if (!row[path_column]) return std::nullopt;
    return utils::platform::shell_path(*row[path_column]);
}

std::string rows_as_text(const std::vector<ListedRow>& rows_oldest_first)
{
    std::string text;
    for (auto listed = rows_oldest_first.rbegin(); listed != rows_oldest_first.rend(); ++listed) {
        utils::FileRow row = listed->row;
        row[path_column] = shell_row_path(row);
        for (std::size_t column = 0; column < row.size(); ++column) {
            if (column > 0) text += '\t';
            text += utils::visible_text(row[column].value_or(missing_value_text));
        }
        text += '\n';
    }
    return text;
}

// One object: the folder and its files, one to a line, top to bottom (docs/json.md).
std::string rows_as_json(const std::string& folder, const std::vector<ListedRow>& rows_oldest_first)
{
    Json head = {{"schema", list_schema}};
    set_name(head, "folder", utils::platform::shell_path(folder));
    std::string json = json_text(head);
    json.pop_back();
    json += ",\"files\":[";
    for (auto listed = rows_oldest_first.rbegin(); listed != rows_oldest_first.rend(); ++listed) {
        const utils::FileRow& row = listed->row;
        Json object = Json::object();
        if (row[name_column]) set_name(object, "name", *row[name_column]);
        else object["name"] = nullptr;
        if (const std::optional<std::string> path = shell_row_path(row)) set_name(object, "path", *path);
        else object["path"] = nullptr;
        object["size"] = listed->size_bytes ? Json(*listed->size_bytes) : Json(nullptr);
        object["size_text"] = json_or_null(row[size_column]);
        object["md5"] = json_or_null(row[md5_column]);
        json += (listed == rows_oldest_first.rbegin() ? "\n  " : ",\n  ") + json_text(object);
    }
    return json + (rows_oldest_first.empty() ? "]}\n" : "\n]}\n");
}

}  // namespace

int run_list(const ListOptions& options)
{
    // A fresh pick: the relative paths are anchored on this folder's name.
    utils::reset_shared_state();
    ProgressLine progress_line(progress_shown(options.quiet));
    progress_line.start("listing");
    CollectedTable table(progress_line);
    std::string folder;
    try {
        folder = shown_path_of(options.folder);
        utils::get_file_info(folder, table, "",
                             interruptible([&](const utils::Progress& progress) { progress_line.show(progress); }));
    } catch (const utils::Cancelled&) {
        progress_line.clear();
        report_error("list interrupted");
        return exit_interrupted;
    } catch (const utils::FileError& failure) {
        progress_line.clear();
        report_error(failure.what());
        return exit_unreadable;
    }
    progress_line.clear();
    print(options.json ? rows_as_json(folder, table.rows_oldest_first) : rows_as_text(table.rows_oldest_first));
    return exit_ok;
}

}  // namespace cli
