// tarnwick-cli verify PATH... [--json] [--all]: an archive against what was recorded of it, or a folder
// (given as itself or as its .md5 file) against its manifest.

#include <algorithm>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/report_text.h"
#include "utils/errors.h"
#include "utils/foreign_input.h"
#include "utils/path_check.h"

namespace cli {

int run_verify(const std::vector<std::string>& words)
{
    const CommandLine command_line(words, {"--json", "--all"}, {});
    if (command_line.operands().empty()) throw UsageError("verify takes at least one PATH");
    const bool json = command_line.has("--json");
    const utils::WorkControl control = interruptible();

    int status = exit_ok;
    const auto report_unreadable = [&](const std::string& path, const std::string& error) {
        if (json) print(failure_as_json(path, error));
        else print("UNREADABLE: " + error + "\n");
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
            print(json ? report_as_json(report) : report_as_text(report, command_line.has("--all")));
            status = std::max(status, report.all_match() ? exit_ok : exit_differs);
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
