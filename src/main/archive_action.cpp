#include <QLineEdit>
#include <exception>

#include "main/my_gui.h"
#include "main/pane_text.h"
#include "main/prompt_texts.h"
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
    utils::ArchiveRecord record;
    record.set("归档人", name);
    record.set("归档时间", utils::get_current_date());
    record.set("归档文件", utils::create_md5_info(path));
    utils::info = std::move(record);
    append_at_end(result_data_Text, utils::record_text(utils::info) + result_rule);

    try {
        utils::compressFolder(path);
        write_log_to_Text("备份文件成功！" + path + ".zip");
        utils::create_md5_file(path);
        write_log_to_Text("MD5生成成功！" + path + ".md5");
        utils::create_md5_file(path + ".zip");
        write_log_to_Text("MD5生成成功！" + path + ".zip.md5");
        append_at_end(log_data_Text, log_rule);
    } catch (const std::exception& failure) {
        write_log_to_Text(utils::failure_report(failure));
    }
}
