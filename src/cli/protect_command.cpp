// tarnwick-cli protect ARCHIVE [--recovery PERCENT]: recovery data for an archive that exists, made
// only once the archive checks whole.

#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interruption.h"
#include "utils/base/errors.h"
#include "utils/base/utf8_text.h"
#include "utils/checking/archive_protection.h"

namespace cli {

int run_protect(const std::vector<std::string>& words)
{
    const CommandLine command_line(words, {}, {"--recovery"});
    if (command_line.operands().size() != 1) throw UsageError("protect takes one ARCHIVE");
    const unsigned percent = recovery_percent_of(command_line.value("--recovery"));
    std::string path;
    try {
        path = shown_path_of(command_line.operands()[0]);
        const utils::ProtectResult result = utils::protect_archive(path, percent, interruptible());
        if (result.outcome == utils::ProtectOutcome::not_whole) {
            print_error("tarnwick-cli: " + utils::visible_text(path) +
                        " does not check whole (verify tells what differs); no recovery data is made from it\n");
            return exit_differs;
        }
        const utils::RecoveryFiles& made = result.files;
        for (const std::string& written : made.paths) print("wrote " + utils::visible_text(written) + "\n");
        const utils::RecoveryPlan& plan = made.plan;
        print("recovery data: " + std::to_string(percent) + "%, " + std::to_string(plan.recovery_slices) +
              " recovery slices of " + std::to_string(plan.slice_bytes) + " bytes for " +
              std::to_string(plan.input_slices) + " slices\n");
    } catch (const utils::Cancelled&) {
        print_error("tarnwick-cli: protect interrupted\n");
        return exit_interrupted;
    } catch (const utils::FileError& failure) {
        print_error("tarnwick-cli: " + utils::visible_text(failure.what()) + "\n");
        return exit_unreadable;
    }
    return exit_ok;
}

}  // namespace cli
