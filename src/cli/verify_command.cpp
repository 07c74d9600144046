// tarnwick-cli verify PATH... [--json] [--all] [--report FILE]: an archive against what was recorded of
// it, or a folder (given as itself or as its .md5 file) against its manifest; with --report, the check of
// one PATH also saved as FILE.

#include <algorithm>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/operand_path.h"
#include "cli/progress_line.h"
#include "cli/report_text.h"
#include "utils/base/errors.h"
#include "utils/base/foreign_input.h"
#include "utils/checking/check_path.h"
#include "utils/checking/report_file.h"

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
        report_error(failure.what());
        return exit_unreadable;
    }
}

}  // namespace

int run_verify(const VerifyOptions& options)
{
    std::string report_path;
    if (options.report) {
        // One report holds one check.
        if (options.paths.size() > 1) throw UsageError("--report takes the check of one PATH");
        try {
            report_path = shown_path_of(*options.report);
        } catch (const utils::FileError& refused) {
            report_error(refused.what());
            return exit_unreadable;
        }
    }
    ProgressLine progress_line(progress_shown(options.quiet));
    const utils::WorkControl control =
        interruptible([&](const utils::Progress& progress) { progress_line.show(progress); });

    int status = exit_ok;
    // The report's verdict for the input on standard output, its cause on standard error.
    const auto report_unreadable = [&](const std::string& path, const std::string& error) {
        print(options.json ? failure_as_json(path, error) : failure_as_text(path));
        report_error(error);
        status = std::max(status, exit_unreadable);
    };
    bool first = true;
    for (const std::string& operand : options.paths) {
        if (!options.json && !first) print("\n");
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
            progress_line.start("checking");
            const utils::CheckReport report = utils::check_path(path, control);
            progress_line.clear();
            if (options.json) write_report_as_json(report, print);
            else write_report_as_text(report, options.all, print);
            if (report.unreadable) report_error(report.unreadable->what());
            status = std::max(status, report.unreadable  ? exit_unreadable
                                      : report.all_match() ? exit_ok
                                                           : exit_differs);
            // A check that stopped at an archive it could not read saves none, as one that cannot run.
            if (options.report && !report.unreadable) status = std::max(status, saved(report, report_path));
        } catch (const utils::Cancelled&) {
            progress_line.clear();
            report_error("verify interrupted");
            return exit_interrupted;
        } catch (const std::exception& failure) {
            // A file that cannot be read, a damaged archive, a comment or manifest that is not the tool's.
            progress_line.clear();
            const bool foreign = dynamic_cast<const utils::ForeignInput*>(&failure) != nullptr;
            report_unreadable(path, foreign ? path + ": " + failure.what() : failure.what());
        }
    }
    return status;
}

}  // namespace cli
