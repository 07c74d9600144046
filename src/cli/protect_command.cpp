// tarnwick-cli protect ARCHIVE [--recovery PERCENT]: recovery data for an archive that exists, made
// only once the archive checks whole.

#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/operand_path.h"
#include "cli/progress_line.h"
#include "utils/base/errors.h"
#include "utils/base/utf8_text.h"
#include "utils/checking/archive_protection.h"
#include "utils/platform/shell_paths.h"

namespace cli {

// Runs protect_archive and maps how it ends to an exit code: ok, differs when the archive is not
// whole, interrupted or unreadable. Exceptions other than the two caught here reach the caller.
int run_protect(const ProtectOptions& options)
{
    // Declared outside the try so the handlers can still clear it; its destructor would act only
    // after their messages were printed.
    ProgressLine progress_line(progress_shown(options.quiet));
    try {
        // Inside the try because turning the operand into a path can itself throw FileError.
        const std::string path = shown_path_of(options.archive);
        progress_line.start("protecting");
        const utils::ProtectResult result = utils::protect_archive(
            path, options.recovery_percent,
            interruptible([&](const utils::Progress& progress) { progress_line.show(progress); }));
        // The line goes before any result is printed, or the text would run on from it.
        progress_line.clear();
        // An archive that fails its check comes back as a result, not an exception, so it is
        // handled here.
        if (result.outcome == utils::ProtectOutcome::not_whole) {
            report_error("cannot protect " + path +
                         ": it does not check whole (verify tells what differs); no recovery data is made from it");
            return exit_differs;
        }
        const utils::RecoveryFiles& made = result.files;
        for (const std::string& written : made.paths)
            print("wrote " + utils::visible_text(utils::platform::shell_path(written)) + "\n");
        const utils::RecoveryPlan& plan = made.plan;
        print("recovery data: " + std::to_string(options.recovery_percent) + "%, " +
              std::to_string(plan.recovery_slices) + " recovery slices of " + std::to_string(plan.slice_bytes) +
              " bytes for " + std::to_string(plan.input_slices) + " slices\n");
    } catch (const utils::Cancelled&) {
        progress_line.clear();
        report_error("protect interrupted; nothing changed");
        return exit_interrupted;
    } catch (const utils::FileError& failure) {
        progress_line.clear();
        report_error(failure.what());
        return exit_unreadable;
    }
    return exit_ok;
}

}  // namespace cli
