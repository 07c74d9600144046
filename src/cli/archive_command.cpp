// tarnwick-cli archive --name NAME [--quiet] [--recovery PERCENT] FOLDER...: for each folder a fresh pick and GO, with the
// log pane's messages on standard output.

#include <algorithm>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/progress_line.h"
#include "utils/base/utf8_text.h"
#include "utils/archiving/archive_folder.h"
#include "utils/base/errors.h"
#include "utils/platform/console.h"
#include "utils/platform/file_system.h"
#include "utils/record/archive_record.h"
#include "utils/record/shared_state.h"
#include "utils/record/time_stamps.h"

namespace cli {

namespace {

// A log line as the log pane shows it, its names' bytes that are not UTF-8, and control characters,
// escaped as the console's other texts escape them.
std::string logged(const std::string& message)
{
    return utils::visible_lines(utils::log_line(message));
}

class ConsoleArchiving : public utils::ArchivingListener {
public:
    explicit ConsoleArchiving(ProgressLine& progress_line) : progress_line_(progress_line) {}

    utils::WorkControl control_for(utils::ArchivingStep step) override
    {
        progress_line_.start(utils::step_label(step));
        return interruptible([this](const utils::Progress& progress) { progress_line_.show(progress); });
    }
    void manifest_files_begun() override
    {
        progress_line_.start(utils::step_label(utils::ArchivingStep::manifest_files));
    }
    void record_made(const utils::ArchiveRecord&) override {}
    // As the log pane shows it: the time stamp, a space, the message.
    void log(const std::string& message) override
    {
        progress_line_.clear();
        print(logged(message));
    }

private:
    ProgressLine& progress_line_;
};

}  // namespace

int run_archive(const std::vector<std::string>& words)
{
    const CommandLine command_line(words, {"--quiet"}, {"--name", "--recovery"});
    const std::optional<std::string> name = command_line.value("--name");
    // The window's own check: GO needs a name.
    if (!name || name->empty()) throw UsageError("姓名或文件为空: archive needs --name NAME");
    if (!utils::is_record_name(*name)) throw UsageError("--name holds a line break or another control character");
    if (command_line.operands().empty()) throw UsageError("archive takes at least one FOLDER");
    utils::ArchivingOptions options;
    if (const std::optional<std::string> percent = command_line.value("--recovery"))
        options.recovery_percent = recovery_percent_of(percent);

    ProgressLine progress_line(!command_line.has("--quiet") &&
                               utils::platform::is_terminal(utils::platform::ConsoleStream::err));
    ConsoleArchiving archiving(progress_line);
    int status = exit_ok;
    for (const std::string& operand : command_line.operands()) {
        std::string path;
        try {
            path = shown_path_of(operand);
        } catch (const utils::FileError& refused) {
            print(logged(refused.what()));
            status = exit_differs;
            continue;
        }
        // The folder chooser gives only folders that exist; GO on anything else would write an empty
        // archive beside a mistyped name and report success.
        if (!utils::platform::is_folder(path)) {
            print(logged("cannot archive " + path + ": not a folder"));
            status = exit_differs;
            continue;
        }
        // A fresh pick after clean: the record lists only this folder's files.
        utils::reset_shared_state();
        try {
            const utils::ArchivingOutcome outcome = utils::archive_folder(*name, path, archiving, options);
            progress_line.clear();
            if (outcome == utils::ArchivingOutcome::failed) status = exit_differs;
            if (outcome == utils::ArchivingOutcome::cancelled) return exit_interrupted;
        } catch (const std::exception& failure) {
            // A file could not be read: nothing was written for this folder.
            progress_line.clear();
            print(logged(utils::failure_report(failure)));
            status = exit_differs;
        }
        // Ctrl-C during the manifest files, which run to their end: the next folder is not begun.
        if (interrupted()) return exit_interrupted;
    }
    return status;
}

}  // namespace cli
