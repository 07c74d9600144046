#include <optional>

#include "cli/commands.h"
#include "utils/base/errors.h"
#include "utils/base/utf8_text.h"
#include "utils/platform/console.h"
#include "utils/platform/shell_paths.h"

namespace cli {

namespace {

// Why standard output stopped taking text, once it has. The command goes on (an archive is still
// written), but its status then says that what it printed was lost.
std::optional<std::string> lost_output;

}  // namespace

void print(const std::string& utf8)
{
    if (lost_output) return;
    try {
        utils::platform::write_text(utils::platform::ConsoleStream::out, utf8);
    } catch (const utils::FileError& failure) {
        lost_output = failure.what();
    }
}

void print_error(const std::string& utf8)
{
    utils::platform::write_text(utils::platform::ConsoleStream::err, utf8);
}

void report_error(const std::string& message)
{
    print_error("tarnwick-cli: " + utils::visible_text(utils::platform::with_shell_paths(message)) + "\n");
}

int finish_output(int status)
{
    if (!lost_output) {
        try {
            utils::platform::flush_output();
        } catch (const utils::FileError& failure) {
            lost_output = failure.what();
        }
    }
    if (!lost_output) return status;
    report_error(*lost_output);
    return exit_unreadable;
}

}  // namespace cli
