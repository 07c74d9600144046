// tarnwick-cli archive --name NAME [--quiet] [--recovery PERCENT] FOLDER...: for each folder a fresh pick and GO, with the
// log pane's messages on standard output.

#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/operand_path.h"
#include "cli/progress_line.h"
#include "utils/archiving/archive_folder.h"
#include "utils/base/errors.h"
#include "utils/base/utf8_text.h"
#include "utils/platform/file_system.h"
#include "utils/platform/shell_paths.h"
#include "utils/record/shared_state.h"
#include "utils/record/time_stamps.h"

namespace cli {

namespace {

// A log line as the log pane shows it, with its paths as the shell names them, and its names' bytes
// that are not UTF-8, and control characters, escaped as the console's other texts escape them.
std::string logged(const std::string& message)
{
    return utils::visible_lines(utils::platform::with_shell_paths(utils::log_line(message)));
}

// The step on the progress line, in the console's words.
const char* step_name(utils::ArchivingStep step)
{
    switch (step) {
    case utils::ArchivingStep::archive: return "archiving";
    case utils::ArchivingStep::recovery_data: return "making recovery data";
    case utils::ArchivingStep::manifest_files: break;
    }
    return "writing the manifest files";
}

class ConsoleArchiving : public utils::ArchivingListener {
public:
    explicit ConsoleArchiving(ProgressLine& progress_line) : progress_line_(progress_line) {}

    utils::WorkControl control_for(utils::ArchivingStep step) override
    {
        progress_line_.start(step_name(step));
        return interruptible([this](const utils::Progress& progress) { progress_line_.show(progress); });
    }
    void manifest_files_begun() override { progress_line_.start(step_name(utils::ArchivingStep::manifest_files)); }
    void record_made(const utils::ArchiveRecord&) override {}
    // As the log pane shows it: the time stamp, a space, the message.
    void log(const std::string& message) override
    {
        progress_line_.clear();
        print(logged(message));
    }
    void failed(const std::exception& failure) override { report_error(failure.what()); }

private:
    ProgressLine& progress_line_;
};

}  // namespace

int run_archive(const ArchiveOptions& options)
{
    utils::ArchivingOptions archiving_options;
    archiving_options.recovery_percent = options.recovery_percent;
    ProgressLine progress_line(progress_shown(options.quiet));
    ConsoleArchiving archiving(progress_line);
    int status = exit_ok;
    for (const std::string& operand : options.folders) {
        std::string path;
        try {
            path = shown_path_of(operand);
        } catch (const utils::FileError& refused) {
            report_error(refused.what());
            status = exit_differs;
            continue;
        }
        // The folder chooser gives only folders that exist; GO on anything else would write an empty
        // archive beside a mistyped name and report success.
        if (!utils::platform::is_folder(path)) {
            report_error("cannot archive " + path + ": not a folder");
            status = exit_differs;
            continue;
        }
        // A fresh pick after clean: the record lists only this folder's files.
        utils::reset_shared_state();
        try {
            const utils::ArchivingOutcome outcome = utils::archive_folder(options.name, path, archiving, archiving_options);
            progress_line.clear();
            if (outcome == utils::ArchivingOutcome::failed) status = exit_differs;
            if (outcome == utils::ArchivingOutcome::cancelled) return exit_interrupted;
        } catch (const std::exception& failure) {
            // A file could not be read: nothing was written for this folder. The log keeps the report
            // with its call chain, as the window's log pane does; standard error, its one line.
            progress_line.clear();
            print(logged(utils::failure_report(failure)));
            report_error(failure.what());
            status = exit_differs;
        }
        // Ctrl-C during the manifest files, which run to their end: the next folder is not begun.
        if (interrupted()) return exit_interrupted;
    }
    return status;
}

}  // namespace cli
