// tarnwick-cli repair ARCHIVE: rebuilds a damaged archive from the recovery data beside it.

#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/operand_path.h"
#include "cli/progress_line.h"
#include "utils/base/errors.h"
#include "utils/base/utf8_text.h"
#include "utils/checking/archive_repair.h"
#include "utils/platform/shell_paths.h"

namespace cli {

namespace {

// Converts to the platform's path form first and escapes second, so whatever the conversion yields
// is escaped too.
std::string shell_text(const std::string& shown)
{
    return utils::visible_text(utils::platform::shell_path(shown));
}

}  // namespace

// Turns each repair outcome into a message and an exit code. An archive already whole and one just
// repaired both give exit_ok; one beyond repair gives exit_differs.
int run_repair(const RepairOptions& options)
{
    ProgressLine progress_line(progress_shown(options.quiet));
    try {
        const std::string path = shown_path_of(options.archive);
        progress_line.start("repairing");
        const utils::RepairResult result = utils::repair_archive(
            path, interruptible([&](const utils::Progress& progress) { progress_line.show(progress); }));
        progress_line.clear();
        // Built ahead of the switch because the repaired and beyond_repair messages both quote it,
        // as in "3 damaged slices, 10 recovery slices".
        const std::string counts = std::to_string(result.facts.damaged_slices.size()) + " damaged slices, " +
                                   std::to_string(result.facts.recovery_slices) + " recovery slices";
        // Each case returns, so control gets past the switch only for a value not listed.
        switch (result.outcome) {
        case utils::RepairOutcome::whole:
            print("whole: " + shell_text(path) + " matches its recovery data; nothing to repair\n");
            return exit_ok;
        case utils::RepairOutcome::repaired: {
            const std::string evidence = result.evidence == utils::RepairEvidence::archive_manifest
                                             ? "checked against " + shell_text(path) + ".md5"
                                             : "checked whole as a ZIP archive";
            // An empty damaged_kept stands for an archive that was not there, so no old copy is
            // named.
            const std::string kept = result.damaged_kept.empty()
                                         ? "the archive was missing"
                                         : "the damaged archive is kept as " + shell_text(result.damaged_kept);
            print("repaired: " + shell_text(path) + " (" + counts + "), " + evidence + "; " + kept + "\n");
            return exit_ok;
        }
        case utils::RepairOutcome::beyond_repair:
            report_error("cannot repair " + path + ": not repairable (" + counts + "); nothing changed");
            return exit_differs;
        }
    } catch (const utils::Cancelled&) {
        // Handlers are tried in order: standing ahead of the runtime_error one, this keeps a
        // cancellation's own message and exit code.
        progress_line.clear();
        report_error("repair interrupted; nothing changed");
        return exit_interrupted;
    } catch (const std::runtime_error& failure) {
        // A file that cannot be read (FileError), recovery data that is missing or cannot be trusted.
        progress_line.clear();
        report_error(failure.what());
    }
    // Reached after the runtime_error handler, which does not return by itself.
    return exit_unreadable;
}

}  // namespace cli
