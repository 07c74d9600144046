// tarnwick-cli verify PATH... [--json] [--all] [--report FILE]: an archive against what was recorded of
// it, or a folder (given as itself or as its .md5 file) against its manifest; with --report, the check of
// one PATH also saved as FILE.

#include <algorithm>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/report_text.h"
#include "utils/base/utf8_text.h"
#include "utils/base/errors.h"
#include "utils/checking/check_path.h"
#include "utils/checking/report_file.h"
#include "utils/base/foreign_input.h"

namespace cli {

namespace {

// The report written to report_path: exit_ok, or exit_unreadable after a line on standard error. A file
// that cannot be written is no fault of the input, whose check stands as printed.
int saved(const utils::CheckReport& report, const std::string& report_path)
{
    try {
        utils::save_check_report(report, report_path);
        return exit_ok;
    } catch (const utils::FileError& failure) {
        print_error("tarnwick-cli: " + utils::visible_text(failure.what()) + "\n");
        return exit_unreadable;
    }
}

}  // namespace

int run_verify(const std::vector<std::string>& words)
{
    const CommandLine command_line(words, {"--json", "--all"}, {"--report"});
    if (command_line.operands().empty()) throw UsageError("verify takes at least one PATH");
    const std::optional<std::string> report_file = command_line.value("--report");
    std::string report_path;
    if (report_file) {
        // One report holds one check.
        if (command_line.operands().size() > 1) throw UsageError("--report takes the check of one PATH");
        if (!utils::report_format_of(*report_file))
            throw UsageError("--report FILE must end in .csv, .html or .htm");
        try {
            report_path = shown_path_of(*report_file);
        } catch (const utils::FileError& refused) {
            print_error(std::string("tarnwick-cli: ") + refused.what() + "\n");
            return exit_unreadable;
        }
    }
    const bool json = command_line.has("--json");
    const utils::WorkControl control = interruptible();

    int status = exit_ok;
    const auto report_unreadable = [&](const std::string& path, const std::string& error) {
        if (json) print(failure_as_json(path, error));
        else print(failure_as_text(error));
        status = std::max(status, exit_unreadable);
    };
    bool first = true;
    for (const std::string& operand : command_line.operands()) {
        if (!json && !first) print("\n");
        first = false;
        std::string path;
        try {
            path = shown_path_of(operand);
        } catch (const utils::FileError& refused) {
            // Named as the error names it, with the bytes the shown form cannot carry escaped.
            report_unreadable(refused.path(), refused.what());
            continue;
        }
        try {
            const utils::CheckReport report = utils::check_path(path, control);
            if (json) write_report_as_json(report, print);
            else write_report_as_text(report, command_line.has("--all"), print);
            status = std::max(status, report.unreadable  ? exit_unreadable
                                      : report.all_match() ? exit_ok
                                                           : exit_differs);
            // A check that stopped at an archive it could not read saves none, as one that cannot run.
            if (report_file && !report.unreadable) status = std::max(status, saved(report, report_path));
        } catch (const utils::Cancelled&) {
            print_error("tarnwick-cli: verify interrupted\n");
            return exit_interrupted;
        } catch (const std::exception& failure) {
            // A file that cannot be read, a damaged archive, a comment or manifest that is not the tool's.
            const bool foreign = dynamic_cast<const utils::ForeignInput*>(&failure) != nullptr;
            report_unreadable(path, foreign ? path + ": " + failure.what() : failure.what());
        }
    }
    return status;
}

}  // namespace cli
