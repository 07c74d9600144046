// tarnwick-cli repair ARCHIVE: rebuilds a damaged archive from the recovery data beside it.

#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interruption.h"
#include "utils/base/errors.h"
#include "utils/base/foreign_input.h"
#include "utils/base/utf8_text.h"
#include "utils/checking/archive_repair.h"

namespace cli {

int run_repair(const std::vector<std::string>& words)
{
    const CommandLine command_line(words, {}, {});
    if (command_line.operands().size() != 1) throw UsageError("repair takes one ARCHIVE");
    try {
        const std::string path = shown_path_of(command_line.operands()[0]);
        const utils::RepairResult result = utils::repair_archive(path, interruptible());
        const std::string counts = std::to_string(result.facts.damaged_slices.size()) + " damaged slices, " +
                                   std::to_string(result.facts.recovery_slices) + " recovery slices";
        switch (result.outcome) {
        case utils::RepairOutcome::whole:
            print("whole: " + utils::visible_text(path) + " matches its recovery data; nothing to repair\n");
            return exit_ok;
        case utils::RepairOutcome::repaired: {
            const std::string evidence = result.evidence == utils::RepairEvidence::archive_manifest
                                             ? "checked against " + utils::visible_text(path) + ".md5"
                                             : "checked whole as a ZIP archive";
            const std::string kept = result.damaged_kept.empty()
                                         ? "the archive was missing"
                                         : "the damaged archive is kept as " + utils::visible_text(result.damaged_kept);
            print("repaired: " + utils::visible_text(path) + " (" + counts + "), " + evidence + "; " + kept + "\n");
            return exit_ok;
        }
        case utils::RepairOutcome::beyond_repair:
            print("not repairable: " + utils::visible_text(path) + " (" + counts + "); nothing changed\n");
            return exit_differs;
        }
    } catch (const utils::Cancelled&) {
        print_error("tarnwick-cli: repair interrupted; nothing changed\n");
        return exit_interrupted;
    } catch (const utils::FileError& failure) {
        print_error("tarnwick-cli: " + utils::visible_text(failure.what()) + "\n");
    } catch (const utils::ForeignInput& failure) {
        print_error("tarnwick-cli: " + utils::visible_text(failure.what()) + "\n");
    } catch (const std::runtime_error& failure) {
        print_error("tarnwick-cli: " + utils::visible_text(failure.what()) + "\n");
    }
    return exit_unreadable;
}

}  // namespace cli
