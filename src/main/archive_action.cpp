#include <QLineEdit>

#include "main/my_gui.h"
#include "main/off_thread_work.h"
#include "main/pane_text.h"
#include "main/prompt_texts.h"
#include "main/work_progress.h"
#include "utils/base/chinese_text.h"
#include "utils/archiving/archive_folder.h"
#include "utils/platform/folder_lock.h"
#include "utils/recovery/recovery_files.h"

namespace {

// Rules that close a GO's record in the result pane and its messages in the log pane. Neither ends
// its line: what comes next starts right after the dashes.
const std::string result_rule(59, '-');
const std::string log_rule(42, '-');

// GO's file work shown in the window: each step in the progress dialog, the record in the result pane,
// the messages in the log pane. Called on the work's thread; what it shows is posted to the window's.
class WindowArchiving : public utils::ArchivingListener {
public:
    WindowArchiving(MY_GUI& gui, WorkProgress& progress) : gui_(gui), progress_(progress) {}

    utils::WorkControl control_for(utils::ArchivingStep step) override
    {
        return progress_.step(QString::fromUtf8(utils::step_label(step)));
    }
    // Short work that must not be cut off half-written.
    void manifest_files_begun() override
    {
        progress_.show_uncancellable_step(QString::fromUtf8(utils::step_label(utils::ArchivingStep::manifest_files)));
    }
    void record_made(const utils::ArchiveRecord& record) override
    {
        post_to_window_thread([&gui = gui_, text = utils::record_text(record) + result_rule] {
            append_at_end(gui.result_data_Text, text);
        });
    }
    void log(const std::string& message) override
    {
        post_to_window_thread([&gui = gui_, message] { gui.write_log_to_Text(message); });
    }

private:
    MY_GUI& gui_;
    WorkProgress& progress_;
};

}  // namespace

void MY_GUI::btn_click(const std::string& path)
{
    const std::optional<std::string> name = archiver_name();
    if (!name) return;
    WorkProgress progress(init_window_name, progress_shown);
    WindowArchiving archiving(*this, progress);
    try {
        utils::ArchivingOutcome outcome{};
        utils::ArchivingOptions options;
        if (go_makes_recovery_data()) options.recovery_percent = utils::default_recovery_percent;
        run_off_window_thread([&] { outcome = utils::archive_folder(*name, path, archiving, options); });
        if (outcome == utils::ArchivingOutcome::written) append_at_end(log_data_Text, log_rule);
    } catch (const utils::platform::FolderBusy&) {
        show_information(failure_title, QString::fromUtf8(utils::folder_busy_chinese.data(),
                                                          static_cast<qsizetype>(utils::folder_busy_chinese.size())) +
                                            QStringLiteral("：") + QString::fromStdString(path));
    }
}
