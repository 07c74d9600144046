#include <QLineEdit>
#include <exception>

#include "main/my_gui.h"
#include "main/pane_text.h"
#include "main/prompt_texts.h"
#include "main/work_progress.h"
#include "utils/archive.h"
#include "utils/errors.h"
#include "utils/file_facts.h"
#include "utils/manifest.h"
#include "utils/shared_state.h"

namespace {

// Rules that close a GO's record in the result pane and its messages in the log pane. Neither ends
// its line: what comes next starts right after the dashes.
const std::string result_rule(59, '-');
const std::string log_rule(42, '-');

}  // namespace

void MY_GUI::btn_click(const std::string& path)
{
    const std::string name = init_name_content->text().toStdString();
    if (name.empty()) {
        show_information(failure_title, QStringLiteral("姓名或文件为空"));
        return;
    }

    // Built aside and made the shared record only once complete: if a manifest line cannot be made,
    // info keeps the previous record.
    WorkProgress progress(init_window_name, progress_shown);
    utils::ArchiveRecord record;
    record.set("归档人", name);
    record.set("归档时间", utils::get_current_date());
    const std::size_t lines_before = utils::md5s.size();
    try {
        record.set("归档文件", utils::create_md5_info(path, progress.step(QStringLiteral("正在计算MD5…"))));
    } catch (const utils::Cancelled&) {
        // Abandoned before anything was shown: this GO leaves no trace.
        utils::md5s.resize(lines_before);
        return;
    }
    utils::info = std::move(record);
    append_at_end(result_data_Text, utils::record_text(utils::info) + result_rule);

    try {
        utils::compressFolder(path, progress.step(QStringLiteral("正在压缩…")));
        write_log_to_Text("备份文件成功！" + path + ".zip");
        // Quick, and half a manifest helps nobody: these run to their end.
        const utils::WorkControl manifests = progress.uncancellable_step(QStringLiteral("正在写入MD5文件…"));
        utils::create_md5_file(path);
        write_log_to_Text("MD5生成成功！" + path + ".md5");
        utils::create_md5_file(path + ".zip", manifests);
        write_log_to_Text("MD5生成成功！" + path + ".zip.md5");
        append_at_end(log_data_Text, log_rule);
    } catch (const utils::Cancelled&) {
        // The archive step left nothing behind, and no manifest is written for an archive not made.
        write_log_to_Text("备份已取消！" + path + ".zip");
    } catch (const std::exception& failure) {
        write_log_to_Text(utils::failure_report(failure));
    }
}
