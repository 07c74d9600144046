// tarnwick-cli list FOLDER [--json]: the rows a pick of FOLDER shows, top to bottom.

#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/json_text.h"
#include "utils/base/utf8_text.h"
#include "utils/base/errors.h"
#include "utils/listing/folder_listing.h"
#include "utils/record/shared_state.h"

namespace cli {

namespace {

// What the window's table shows for a value that could not be made.
constexpr char missing_value_text[] = "None";

// Rows in the order the listing makes them; the window shows each new one at the top.
class CollectedTable : public utils::FileTable {
public:
    void insert_row_at_top(const utils::FileRow& row) override { rows_oldest_first.push_back(row); }
    // On standard error, so that standard output holds only the rows (valid JSON with --json).
    void size_unreadable(const std::string& message) override { print_error("tarnwick-cli: " + utils::visible_text(message) + "\n"); }
    std::vector<utils::FileRow> rows_oldest_first;
};

std::string rows_as_text(const std::vector<utils::FileRow>& rows_oldest_first)
{
    std::string text;
    for (auto row = rows_oldest_first.rbegin(); row != rows_oldest_first.rend(); ++row) {
        for (std::size_t column = 0; column < row->size(); ++column) {
            if (column > 0) text += '\t';
            text += utils::visible_text((*row)[column].value_or(missing_value_text));
        }
        text += '\n';
    }
    return text;
}

// One row to a line, top to bottom, each row an object.
std::string rows_as_json(const std::vector<utils::FileRow>& rows_oldest_first)
{
    static const char* const keys[] = {"name", "path", "size", "md5"};
    constexpr std::size_t name_columns = 2;  // name and path may hold bytes that are not UTF-8
    std::string json = "[";
    for (auto row = rows_oldest_first.rbegin(); row != rows_oldest_first.rend(); ++row) {
        Json object = Json::object();
        for (std::size_t column = 0; column < row->size(); ++column) {
            const std::optional<std::string>& value = (*row)[column];
            if (column < name_columns && value) set_name(object, keys[column], *value);
            else object[keys[column]] = json_or_null(value);
        }
        json += (row == rows_oldest_first.rbegin() ? "\n  " : ",\n  ") + json_text(object);
    }
    return json + (rows_oldest_first.empty() ? "]\n" : "\n]\n");
}

}  // namespace

int run_list(const std::vector<std::string>& words)
{
    const CommandLine command_line(words, {"--json"}, {});
    if (command_line.operands().size() != 1) throw UsageError("list takes one FOLDER");

    // A fresh pick: the relative paths are anchored on this folder's name.
    utils::reset_shared_state();
    CollectedTable table;
    try {
        utils::get_file_info(shown_path_of(command_line.operands()[0]), table, "", interruptible());
    } catch (const utils::Cancelled&) {
        print_error("tarnwick-cli: list interrupted\n");
        return exit_interrupted;
    } catch (const utils::FileError& failure) {
        print_error("tarnwick-cli: " + utils::visible_text(failure.what()) + "\n");
        return exit_unreadable;
    }
    print(command_line.has("--json") ? rows_as_json(table.rows_oldest_first) : rows_as_text(table.rows_oldest_first));
    return exit_ok;
}

}  // namespace cli
